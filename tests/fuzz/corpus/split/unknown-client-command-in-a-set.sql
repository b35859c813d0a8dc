 = 0;
SET client_encoding = 'U,'\b',"q\"2
(24,'i2ore 24 1;
more 22