# The window's import dialog through the servers webimport.sh started: $window_test (the window's
# import test, tests/ui/importdialog_test) runs its webImport case on a private Secret Service
# (tests/ui/privatekeyring.sh) against Adminer and phpMyAdmin; this checks what came of it: the
# database equal to the whole dump's import, every part uploaded once although the import was
# stopped and resumed, and nothing uploaded for the wrong password.

# shellcheck source=importhelpers.sh
. "$here/importhelpers.sh"

if split_set window-adminer 128K 0; then
  # A part that phpMyAdmin refuses: a table that is not there.
  bad=$work/window-refused
  printf 'CREATE DATABASE IF NOT EXISTS windowtest;\nUSE windowtest;\nINSERT INTO missing_by_design VALUES (1);\n' \
    >"$work/refused.sql"
  "$splitter" -q -s 64K -o "$bad" "$work/refused.sql" >"$bad.split.log" 2>&1 ||
    fail_case window-refused "the split failed" "$bad.split.log"
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  before=$(uploads_of adminer)
  platform=${QT_QPA_PLATFORM:-offscreen}
  HALVORIX_TEST_ADMINER=$url_adminer/adminer.php HALVORIX_TEST_PHPMYADMIN=$url_phpmyadmin/ \
    HALVORIX_TEST_SET=$set HALVORIX_TEST_BADSET=$bad HALVORIX_TEST_USER=webtest \
    HALVORIX_TEST_PASSWORD=web-import-test HALVORIX_TEST_KEYRING=desktop QT_QPA_PLATFORM=$platform \
    "$here/../ui/privatekeyring.sh" "$window_test" ${HALVORIX_IMPORT_SCREENSHOTS:+formSaysWhereTheImportGoes} \
    webImport >"$work/window.log" 2>&1
  status=$?
  uploads=$(($(uploads_of adminer) - before))
  if [ $status -ne 0 ] || ! grep -q "^PASS   : ImportDialogTest::webImport" "$work/window.log"; then
    fail_case window "the window's import test failed (status $status)" "$work/window.log"
    grep -E "FAIL|Loc:" "$work/window.log" | head -5
  elif same_as_reference window-adminer; then
    if [ "$uploads" -ne "$set_parts" ]; then
      fail_case window "$set_parts parts, but $uploads uploads to Adminer"
    else
      echo "ok   window: $set_parts parts through the window's dialog, stopped and resumed, each" \
        "sent once, identical to the whole dump's import; a wrong password and a refused part told"
    fi
  fi
fi
