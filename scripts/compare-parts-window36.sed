# compare-parts --normalize for the readme's wording of this change: the password asked once
# (MYSQL_PWD, PGPASSWORD) and the section «If a part fails». With it, the readmes compare equal to
# the reference's; what is left to differ is the mark of an incomplete set (NAME_INCOMPLETE.txt).
s/; the password is asked once for the whole set, and MYSQL_PWD holds it for this shell only (add -u USER to the client for another user)//
s/; the password is asked once for the whole set, and PGPASSWORD holds it for this shell only//
/^    read -rsp 'Password: ' \(MYSQL_PWD\|PGPASSWORD\)/d
/^    unset \(MYSQL_PWD\|PGPASSWORD\)$/d
/^## If a part fails$/,/^Visit/{/^Visit/!d}
