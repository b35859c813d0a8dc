SELECT 'it\'s', 'it''s', "say \"hi\"", "a""b", 'back\\', 'x;#--/*', `a``b`, `dir\` FROM `t;#` WHERE a='\n' AND b="'";
