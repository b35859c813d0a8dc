# A private MariaDB server for the tests: data directory in the test's work folder, unix socket,
# no network. Source it, then:
#
#   start_private_mariadb WORK [SERVER OPTIONS...]   sets $socket and $server_pid; dies on failure
#   stop_private_mariadb                             stops it (also from an EXIT trap)
#
# A watchdog stops the server should the test be killed outright (a ctest timeout). Needs
# mariadb-server and mariadb-client (scripts/install-deps), and a `die` function of the caller.

PATH=$PATH:/usr/sbin
socket=""
server_pid=""
watchdog_pid=""

stop_private_mariadb() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    mariadb-admin --no-defaults --socket="$socket" -uroot shutdown >/dev/null 2>&1 || true
    for _ in $(seq 1 100); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$server_pid" 2>/dev/null; then
      kill -9 "$server_pid" 2>/dev/null || true
    fi
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
  if [ -n "$watchdog_pid" ]; then
    kill "$watchdog_pid" 2>/dev/null
    wait "$watchdog_pid" 2>/dev/null
    watchdog_pid=""
  fi
}

start_private_mariadb() {
  local work=$1
  shift
  local tool
  for tool in mariadbd mariadb mariadb-admin mariadb-install-db; do
    command -v "$tool" >/dev/null 2>&1 ||
      die "$tool not found (Debian packages mariadb-server and mariadb-client)"
  done
  socket=$work/mariadbd.sock
  local user_opt=()
  if [ "$(id -u)" -eq 0 ]; then user_opt=(--user=root); fi
  mariadb-install-db --no-defaults --datadir="$work/data" "${user_opt[@]}" \
    --auth-root-authentication-method=normal --skip-test-db >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; die "mariadb-install-db failed"; }
  mariadbd --no-defaults "${user_opt[@]}" --datadir="$work/data" --socket="$socket" \
    --skip-networking --pid-file="$work/mariadbd.pid" --log-error="$work/mariadbd.err" \
    --tmpdir="$work" "$@" >/dev/null 2>&1 &
  server_pid=$!
  local parent=$$ pid=$server_pid
  ( while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    if grep -qF "$work" "/proc/$pid/cmdline" 2>/dev/null; then kill -9 "$pid"; fi ) &
  watchdog_pid=$!
  for _ in $(seq 1 300); do
    if mariadb-admin --no-defaults --socket="$socket" -uroot ping >/dev/null 2>&1; then return 0; fi
    kill -0 "$server_pid" 2>/dev/null || { cat "$work/mariadbd.err" >&2; die "mariadbd did not start"; }
    sleep 0.1
  done
  cat "$work/mariadbd.err" >&2
  die "mariadbd did not answer within 30 s"
}
