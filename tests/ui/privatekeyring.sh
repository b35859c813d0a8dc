#!/usr/bin/env bash
# Runs COMMAND on a D-Bus session of its own with a Secret Service (gnome-keyring) whose login
# keyring is new and unlocked, in a home folder of its own: the desktop's keyring as libsecret
# finds it, without touching the user's.
#
#   privatekeyring.sh COMMAND [ARGUMENT...]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
for tool in dbus-run-session gnome-keyring-daemon; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "privatekeyring: $tool not found (Debian packages dbus-daemon and gnome-keyring)" >&2
    exit 1
  }
done
home=$(mktemp -d "${TMPDIR:-/tmp}/halvorix-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME=$home XDG_DATA_HOME=$home/share XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
# The daemon makes the login keyring with the password it reads, and unlocks it.
exec dbus-run-session -- bash -c '
  printf "keyring of the test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' privatekeyring "$@"
