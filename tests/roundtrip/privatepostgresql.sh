# Private PostgreSQL clusters for the tests: data directory and unix socket in a folder of the
# test, no TCP, no durability. Source it, then:
#
#   start_private_postgresql DIR SUPERUSER [SERVER OPTIONS...]
#       initdb with the bootstrap superuser SUPERUSER, then starts the server; sets $pg_socket_dir
#       (DIR) and $pg_bin; dies on failure. May be called again with another DIR for a second
#       cluster.
#   stop_private_postgresql     stops every cluster started (also from an EXIT trap)
#
# Clients connect with `-h "$pg_socket_dir" -U SUPERUSER` (trust authentication, only through the
# socket, which lives in DIR). The server refuses to run as root: when the test runs as root,
# initdb and the server run as `nobody`, DIR is handed over to it and DIR's parent made
# traversable. A watchdog stops the server should the test be killed outright (a ctest
# timeout). Needs Debian's postgresql-15 (server, and pgbench) and postgresql-client-15
# (scripts/install-deps), and a `die` function of the caller.

pg_socket_dir=""
pg_bin=""
pg_server_pids=()
pg_watchdog_pids=()
pg_as_server=()

# The newest installed server's programs: Debian keeps them out of PATH, in
# /usr/lib/postgresql/VERSION/bin.
find_postgresql_bin() {
  local dir
  dir=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin -type d 2>/dev/null | sort -V | tail -n 1)
  if [ -n "$dir" ] && [ -x "$dir/initdb" ] && [ -x "$dir/postgres" ]; then
    echo "$dir"
    return 0
  fi
  dir=$(pg_config --bindir 2>/dev/null) || return 1
  [ -x "$dir/initdb" ] && [ -x "$dir/postgres" ] && echo "$dir"
}

stop_private_postgresql() {
  local pid
  # SIGINT: the fast shutdown (open sessions are ended, nothing is written out for later).
  for pid in "${pg_server_pids[@]}"; do kill -INT "$pid" 2>/dev/null; done
  for pid in "${pg_server_pids[@]}"; do
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pg_server_pids=()
  for pid in "${pg_watchdog_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pg_watchdog_pids=()
  return 0
}

start_private_postgresql() {
  local dir=$1 superuser=$2
  shift 2
  pg_bin=$(find_postgresql_bin) ||
    die "initdb and postgres not found in /usr/lib/postgresql/*/bin (Debian package postgresql-15)"
  mkdir -p "$dir" || die "cannot create $dir"
  pg_as_server=()
  if [ "$(id -u)" -eq 0 ]; then
    # setpriv execs the program: the pid that $! gives is the server's own.
    pg_as_server=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chown nobody:nogroup "$dir" || die "cannot hand $dir over to nobody"
    chmod 711 "$(dirname "$dir")" || die "cannot make $(dirname "$dir") traversable"
    "${pg_as_server[@]}" test -w "$dir" ||
      die "$dir is not writable by nobody (a parent folder not traversable?): set TMPDIR to /tmp"
  fi
  pg_socket_dir=$dir
  (cd "$dir" && "${pg_as_server[@]}" "$pg_bin/initdb" -D "$dir/data" -U "$superuser" --auth=trust \
    --encoding=UTF8 --locale=C --no-sync) >"$dir.initdb.log" 2>&1 ||
    { cat "$dir.initdb.log" >&2; die "initdb failed"; }
  # No TCP at all; durability is not needed.
  (cd "$dir" && exec "${pg_as_server[@]}" "$pg_bin/postgres" -D "$dir/data" -k "$dir" \
    -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off \
    -c max_connections=20 -c shared_buffers=64MB "$@") >"$dir.log" 2>&1 &
  local pid=$! parent=$$
  pg_server_pids+=("$pid")
  ( while kill -0 "$parent" 2>/dev/null; do sleep 1; done
    if grep -qF "$dir" "/proc/$pid/cmdline" 2>/dev/null; then kill -9 "$pid"; fi ) &
  pg_watchdog_pids+=($!)
  for _ in $(seq 1 300); do
    if "$pg_bin/pg_isready" -q -h "$dir" -U "$superuser" -d postgres 2>/dev/null; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { cat "$dir.log" >&2; die "postgres did not start"; }
    sleep 0.1
  done
  cat "$dir.log" >&2
  die "postgres did not answer within 30 s"
}
