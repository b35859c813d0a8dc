# The cases of halvorix-import, sourced by webimport.sh with the servers started, the dump in
# $work/library.sql and its reference fingerprint in $work/reference.txt. Each case splits the
# dump, drops the database, imports the set with $importer and checks what came of it.

password=web-import-test
export HALVORIX_PASSWORD=$password

# shellcheck source=importhelpers.sh
. "$here/importhelpers.sh"

# import_case NAME TOOL SIZE GZIP: a whole set imported in one run equals the whole dump's import.
import_case() {
  local name=$1 tool=$2 url before
  split_set "$name" "$3" "$4" || return
  url=$url_adminer/adminer.php
  [ "$tool" = phpmyadmin ] && url=$url_phpmyadmin/
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  before=$(uploads_of "$tool")
  if ! "$importer" --url "$url" --user webtest "$set" >"$set.import.log" 2>&1; then
    fail_case "$name" "the import failed" "$set.import.log"
    return
  fi
  same_as_reference "$name" || return
  [ $(($(uploads_of "$tool") - before)) -eq "$set_parts" ] ||
    { fail_case "$name" "$set_parts parts, but $(($(uploads_of "$tool") - before)) uploads"; return; }
  grep -q "^$set_parts parts imported" "$set.import.log" ||
    { fail_case "$name" "no closing line" "$set.import.log"; return; }
  # Recognised from the login page, as no --tool was given.
  grep -qi "through $tool" "$set.import.log" ||
    { fail_case "$name" "the tool was not named" "$set.import.log"; return; }
  echo "ok   $name: $set_parts parts imported through $tool, identical to the whole dump's import"
}

import_case import-adminer-96K adminer 96K 0
import_case import-adminer-96K-gzip adminer 96K 1
import_case import-phpmyadmin-96K phpmyadmin 96K 0
import_case import-phpmyadmin-2M-gzip phpmyadmin 2M 1

# A second run of a finished set sends nothing.
if [ -d "$work/import-adminer-96K" ]; then
  before=$(uploads_of adminer)
  "$importer" --url "$url_adminer/adminer.php" --user webtest "$work/import-adminer-96K" \
    >"$work/again.log" 2>&1 && [ "$(uploads_of adminer)" = "$before" ] &&
    grep -q "nothing to send" "$work/again.log" &&
    echo "ok   import-again: a finished set is not sent twice" ||
    fail_case import-again "a finished set was sent again or the run failed" "$work/again.log"
fi

# Killed during an upload: the next run says the part may be partly imported and sends nothing.
# The uploads go through a proxy that holds each one back for a second, so that the kill comes
# while a part is on its way and the server has none of it, which the test knows; --from that
# part then completes the set, every part sent once.
if split_set import-killed 1M 0; then
  proxy_port=$(free_port)
  python3 "$here/slowproxy.py" "$proxy_port" "${url_phpmyadmin##*:}" 1 "POST /index.php?route=/import" \
    >"$work/proxy.log" 2>&1 &
  php_pids+=($!)
  for _ in $(seq 1 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $proxy_port), 1)" 2>/dev/null && break
    sleep 0.1
  done
  slow_url=http://127.0.0.1:$proxy_port/
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  before=$(uploads_of phpmyadmin)
  "$importer" --url "$slow_url" --user webtest "$set" >"$set.import.log" 2>&1 &
  pid=$!
  state=$set/.halvorix-import-library.state
  for _ in $(seq 1 1500); do
    n=$(grep -c '^imported' "$state" 2>/dev/null)
    [ "${n:-0}" -ge 2 ] && grep -q '^sending' "$state" && break
    sleep 0.01
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  partial=$(awk '$1 == "sending" { sub(/\t.*/, "", $4); print $4 }' "$state")
  sleep 1
  sent=$(uploads_of phpmyadmin)
  "$importer" --url "$slow_url" --user webtest "$set" >"$set.again.log" 2>&1
  status=$?
  if [ -z "$partial" ]; then
    fail_case import-killed "the kill came when no upload was under way" "$state"
  elif [ $status -ne 4 ] ||
    ! grep -q "upload of $partial got no answer in an earlier run: it may be partly imported" "$set.again.log" ||
    [ "$(uploads_of phpmyadmin)" != "$sent" ]; then
    fail_case import-killed "after the kill: status $status, or a part was sent" "$set.again.log"
  else
    number=${partial#library_}
    number=$((10#${number%%.*}))
    "$importer" --url "$url_phpmyadmin/" --user webtest --from "$number" "$set" \
      >"$set.resume.log" 2>&1 || fail_case import-killed "the resumed run failed" "$set.resume.log"
    if same_as_reference import-killed; then
      if [ $(($(uploads_of phpmyadmin) - before)) -eq "$set_parts" ]; then
        echo "ok   import-killed: killed while sending $partial, told so, resumed with it: every part sent once, identical"
      else
        fail_case import-killed "$set_parts parts, $(($(uploads_of phpmyadmin) - before)) uploads"
      fi
    fi
  fi
fi

# A part the tool refuses: the run stops there with the tool's words; once the cause is fixed,
# the next run goes on with that part. The dump's rows are REPLACEd, so that the statements of
# the refused part that ran before the failing one run again harmlessly.
{
  echo "CREATE DATABASE refusal; USE refusal;"
  echo "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(200));"
  for i in $(seq 1 40); do
    printf 'REPLACE INTO t VALUES (%d, REPEAT("x", 150));\n' "$i"
  done
  echo "INSERT INTO created_by_the_fix VALUES (1);"
  for i in $(seq 41 80); do
    printf 'REPLACE INTO t VALUES (%d, REPEAT("y", 150));\n' "$i"
  done
} >"$work/refusal.sql"
set=$work/import-refused
if "$splitter" -q -s 1200 -o "$set" "$work/refusal.sql" >"$set.split.log" 2>&1; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS refusal"
  "$importer" --url "$url_adminer/adminer.php" --user webtest "$set" >"$set.import.log" 2>&1
  status=$?
  refused=$(awk '$1 == "refused" { sub(/\t.*/, "", $4); print $4 }' "$set/.halvorix-import-refusal.state")
  if [ $status -ne 4 ] || [ -z "$refused" ] ||
    ! grep -q "Adminer refused $refused: .*created_by_the_fix.* doesn't exist" "$set.import.log"; then
    fail_case import-refused "expected a refused part with Adminer's message (status $status)" "$set.import.log"
  else
    "${root[@]}" -e "CREATE TABLE refusal.created_by_the_fix (id INT)"
    if ! "$importer" --url "$url_adminer/adminer.php" --user webtest "$set" >"$set.again.log" 2>&1 ||
      ! grep -q "going on at $refused" "$set.again.log"; then
      fail_case import-refused "the run after the fix did not go on at $refused" "$set.again.log"
    elif [ "$("${query[@]}" -e "SELECT COUNT(*), SUM(LENGTH(v)) FROM refusal.t")" != "$(printf '80\t12000')" ] ||
      [ "$("${query[@]}" -e "SELECT COUNT(*) FROM refusal.created_by_the_fix")" != 1 ]; then
      fail_case import-refused "the database is not what the dump builds"
    else
      echo "ok   import-refused: stopped at $refused with Adminer's words, went on there once fixed"
    fi
  fi
else
  fail_case import-refused "the split failed" "$set.split.log"
fi

# A wrong password: refused, nothing imported.
if split_set import-wrong-password 2M 0; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  for tool in adminer phpmyadmin; do
    url=$url_adminer/adminer.php
    [ $tool = phpmyadmin ] && url=$url_phpmyadmin/
    if HALVORIX_PASSWORD=not-the-password "$importer" --url "$url" --user webtest "$set" \
      >"$set.$tool.log" 2>&1; then
      fail_case import-wrong-password "$tool: the import succeeded" "$set.$tool.log"
    elif ! grep -q "refused the login of webtest" "$set.$tool.log" ||
      [ -n "$("${query[@]}" -e "SHOW DATABASES LIKE 'library'")" ]; then
      fail_case import-wrong-password "$tool: not refused as a login, or something was imported" "$set.$tool.log"
    else
      echo "ok   import-wrong-password-$tool: refused at the login, nothing imported"
    fi
  done
fi

# Parts over the tool's stated limit: refused before the first upload, with the -s to use.
start_php adminersmall /usr/share/adminer 64K
if split_set import-over-limit 96K 0; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  if "$importer" --url "$url_adminersmall/adminer.php" --user webtest "$set" >"$set.import.log" 2>&1 ||
    ! grep -q "more than the 65536 bytes Adminer takes: nothing was imported. Split the dump again with -s 60K" "$set.import.log" ||
    [ "$(uploads_of adminersmall)" != 0 ]; then
    fail_case import-over-limit "not refused before the upload" "$set.import.log"
  else
    echo "ok   import-over-limit: refused before any upload, with the -s to split again with"
  fi
fi

# The password shows nowhere: not in the process list while a run goes on, not in the state, not
# in anything printed.
if split_set import-secret 64K 0; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  "$importer" --url "$url_adminer/adminer.php" --user webtest "$set" >"$set.import.log" 2>&1 &
  pid=$!
  : >"$work/ps.txt"
  # The importer's own line of the process list (other tests may run beside this one).
  while kill -0 "$pid" 2>/dev/null; do ps -o args= -p "$pid" >>"$work/ps.txt"; sleep 0.05; done
  wait "$pid" || fail_case import-secret "the import failed" "$set.import.log"
  if grep -q halvorix-import "$work/ps.txt" &&
    ! grep -rqa -- "$password" "$work/ps.txt" "$set" "$set.import.log"; then
    echo "ok   import-secret: the password is in no argument, state file or output"
  else
    fail_case import-secret "the password was found, or the process list was not seen"
  fi
fi

# HTTPS with a certificate of the server's own, through stunnel: refused without --pin, with a
# wrong one, and imported with the right one.
if command -v stunnel4 >/dev/null && split_set import-tls 2M 1; then
  openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=halvorix-test -days 2 \
    -keyout "$work/tls.key" -out "$work/tls.crt" >/dev/null 2>&1
  tls_port=$(free_port)
  cat >"$work/stunnel.conf" <<CONF
foreground = yes
pid =
[adminer]
accept = 127.0.0.1:$tls_port
connect = ${url_adminer#http://}
cert = $work/tls.crt
key = $work/tls.key
CONF
  stunnel4 "$work/stunnel.conf" >"$work/stunnel.log" 2>&1 &
  php_pids+=($!)
  for _ in $(seq 1 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $tls_port), 1)" 2>/dev/null && break
    sleep 0.1
  done
  pin=$(openssl x509 -in "$work/tls.crt" -noout -fingerprint -sha256 | cut -d= -f2)
  wrong=$(printf '%064d' 0)
  tls_url=https://127.0.0.1:$tls_port/adminer.php
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  before=$(uploads_of adminer)
  if "$importer" --url "$tls_url" --user webtest "$set" >"$set.nopin.log" 2>&1 ||
    ! grep -q "does not verify" "$set.nopin.log"; then
    fail_case import-tls "a certificate of its own was accepted without --pin" "$set.nopin.log"
  elif "$importer" --url "$tls_url" --pin "$wrong" --user webtest "$set" >"$set.wrongpin.log" 2>&1 ||
    ! grep -q "not the certificate whose fingerprint --pin gives" "$set.wrongpin.log"; then
    fail_case import-tls "a wrong pin was accepted" "$set.wrongpin.log"
  elif [ "$(uploads_of adminer)" != "$before" ]; then
    fail_case import-tls "something was uploaded before the certificate was accepted"
  elif ! "$importer" --url "$tls_url" --pin "$pin" --user webtest "$set" >"$set.import.log" 2>&1; then
    fail_case import-tls "the import with the pin failed" "$set.import.log"
  elif same_as_reference import-tls; then
    echo "ok   import-tls: refused without --pin and with a wrong one, imported with the right one"
  fi
fi

# Plain HTTP to another machine is refused before anything is sent.
if "$importer" --url http://192.0.2.1/phpmyadmin/ --user webtest "$work/import-tls" >"$work/http.log" 2>&1 ||
  ! grep -q "send the password in the clear" "$work/http.log"; then
  fail_case import-http "plain HTTP to another machine was not refused" "$work/http.log"
else
  echo "ok   import-http: plain HTTP to another machine refused without --insecure-http"
fi

# The database's own client instead of a web tool: a whole set, plain and gzip, and a refused part
# gone on with once fixed; the password only in the client's environment.
for gz in 0 1; do
  name=import-client-64K-$gz
  if split_set "$name" 64K "$gz"; then
    "${root[@]}" -e "DROP DATABASE IF EXISTS library"
    if ! "$importer" --client mariadb --socket "$socket" --user webtest "$set" >"$set.import.log" 2>&1; then
      fail_case "$name" "the import failed" "$set.import.log"
    elif same_as_reference "$name" && grep -q "^$set_parts parts imported" "$set.import.log"; then
      echo "ok   $name: $set_parts parts run by the mariadb client, identical to the whole dump's import"
    fi
  fi
done
set=$work/import-client-refused
if "$splitter" -q -s 1200 -o "$set" "$work/refusal.sql" >"$set.split.log" 2>&1; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS refusal"
  "$importer" --client mariadb --socket "$socket" --user webtest "$set" >"$set.import.log" 2>&1
  status=$?
  refused=$(awk '$1 == "refused" { sub(/\t.*/, "", $4); print $4 }' "$set/.halvorix-import-refusal.state")
  if [ $status -ne 4 ] || [ -z "$refused" ] ||
    ! grep -q "the mariadb client refused $refused: .*ERROR 1146.*created_by_the_fix" "$set.import.log"; then
    fail_case import-client-refused "expected a refused part with the client's message (status $status)" "$set.import.log"
  else
    "${root[@]}" -e "CREATE TABLE refusal.created_by_the_fix (id INT)"
    if ! "$importer" --client mariadb --socket "$socket" --user webtest "$set" >"$set.again.log" 2>&1 ||
      [ "$("${query[@]}" -e "SELECT COUNT(*), SUM(LENGTH(v)) FROM refusal.t")" != "$(printf '80\t12000')" ]; then
      fail_case import-client-refused "the run after the fix did not complete the set" "$set.again.log"
    else
      echo "ok   import-client-refused: stopped at $refused with the client's words, went on there once fixed"
    fi
  fi
  if HALVORIX_PASSWORD=not-the-password "$importer" --client mariadb --socket "$socket" --user webtest \
    --from 0 "$set" >"$set.wrong.log" 2>&1 || ! grep -q "could not log in as webtest" "$set.wrong.log"; then
    fail_case import-client-wrong-password "a wrong password was not refused at the login" "$set.wrong.log"
  else
    echo "ok   import-client-wrong-password: refused at the login"
  fi
fi

# On a terminal (script(1) gives the importer one): a line per part and under them one bar, with
# the bytes sent and the time left, that reaches 100 % only once the last part is on its way, not
# at the end of every part.
if split_set import-terminal 256K 0; then
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  script -qefc "$(printf '%q ' "$importer" --url "$url_adminer/adminer.php" --user webtest "$set")" \
    /dev/null >"$set.tty.log" 2>&1
  status=$?
  # Each drawing of the bar on a line of its own, without the terminal's erase codes.
  sed 's/\x1b\[K//g' "$set.tty.log" | tr '\r' '\n' | grep -v '^$' >"$set.tty.txt"
  # What was drawn before the line of the last part but one.
  early=$(sed "/^$((set_parts - 1))\/$set_parts library_/q" "$set.tty.txt" | grep -c '100\.0%')
  if [ $status -ne 0 ] || [ "$(grep -c "^[0-9]*/$set_parts library_" "$set.tty.txt")" -ne "$set_parts" ] ||
    [ "$early" -ne 0 ] || ! grep -q ' MB/s  [0-9][0-9]:[0-9][0-9] left' "$set.tty.txt"; then
    fail_case import-terminal "expected $set_parts parts' lines under one bar with the time left," \
      "at 100 % only for the last part ($early lines at 100 % before)" "$set.tty.txt"
  else
    echo "ok   import-terminal: $set_parts parts' lines, one bar with the time left, 100 % only at the end"
  fi
fi
