# What the import cases of importcases.sh and windowcases.sh share, sourced with the servers
# started by webimport.sh: a case's failure, the uploads a tool's server answered, a set split
# from the dump, and the database compared with the whole dump's import.

fail_case() {
  echo "FAIL $1: $2"
  [ -n "${3:-}" ] && [ -f "$3" ] && cut -c1-400 "$3" | head -20
  failures=$((failures + 1))
}

# The import POSTs a tool's server answered, from PHP's own request log.
uploads_of() { # TOOL
  local pattern='POST /adminer.php?.*import='
  [ "$1" = phpmyadmin ] && pattern='POST /index.php?route=/import'
  grep -c -- "$pattern" "$work/$1-server.log"
}

# split_set NAME SIZE GZIP(0|1): the set in $work/NAME; sets $set and $set_parts.
split_set() {
  local gz=()
  [ "$3" = 1 ] && gz=(--gzip)
  set=$work/$1
  "$splitter" -q "${gz[@]}" -s "$2" -o "$set" "$work/library.sql" >"$set.split.log" 2>&1 ||
    { fail_case "$1" "the split failed" "$set.split.log"; return 1; }
  set_parts=$(find "$set" -name 'library_*' | wc -l)
}

same_as_reference() { # NAME
  fingerprint >"$work/$1.txt"
  if ! diff -q "$work/reference.txt" "$work/$1.txt" >/dev/null; then
    fail_case "$1" "the database differs from the whole dump's import"
    diff "$work/reference.txt" "$work/$1.txt" | cut -c1-300 | head -10
    return 1
  fi
}

