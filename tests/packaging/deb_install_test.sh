#!/usr/bin/env bash
# Builds the .deb from a built tree with CPack, installs it with dpkg into a scratch root, checks
# what it holds and runs both programs' --version from there.
# Usage: deb_install_test.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1
work=$2
version=$3

rm -rf "$work"
mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
debs=("$work"/*.deb)
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Installed-Size\):/  \1:/p'

fail() {
  echo "FAIL: $*"
  exit 1
}

depends=$(dpkg-deb --field "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libsecret-1-0; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library (dpkg-shlibdeps): $depends"
done

# A scratch root with a dpkg database of its own. Its dependencies are the host's libraries, which
# the root's empty database does not know of.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
if [ "$(id -u)" -eq 0 ]; then
  dpkg --root="$root" --log="$work/dpkg.log" --force-depends --force-script-chrootless \
    --install "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg --install"; }
  [ "$(dpkg --root="$root" --status halvorix | sed -n 's/^Status: //p')" = "install ok installed" ] ||
    fail "dpkg does not list halvorix as installed in the scratch root"
else
  # dpkg cannot set the files' owner without root: unpack only.
  dpkg-deb --extract "$deb" "$root"
fi

for file in \
  usr/bin/halvorix \
  usr/bin/halvorix-split \
  usr/bin/halvorix-import \
  usr/share/applications/app.halvorix.Halvorix.desktop \
  usr/share/metainfo/app.halvorix.Halvorix.metainfo.xml \
  usr/share/icons/hicolor/16x16/apps/app.halvorix.Halvorix.png \
  usr/share/icons/hicolor/48x48/apps/app.halvorix.Halvorix.png \
  usr/share/icons/hicolor/512x512/apps/app.halvorix.Halvorix.png \
  usr/share/man/man1/halvorix-split.1.gz \
  usr/share/man/man1/halvorix-import.1.gz \
  usr/share/man/man1/halvorix.1.gz \
  usr/share/bash-completion/completions/halvorix-split \
  usr/share/zsh/vendor-completions/_halvorix-split \
  usr/share/doc/halvorix/copyright; do
  [ -s "$root/$file" ] || fail "the package does not install /$file"
done
grep -q '^License: Expat' "$root/usr/share/doc/halvorix/copyright" ||
  fail "the copyright file names no licence"
gzip -dc "$root/usr/share/man/man1/halvorix-split.1.gz" | grep -q '^\.TH "halvorix-split" "1"' ||
  fail "halvorix-split.1.gz is no man page"

check_version() {
  local program=$1 out
  # No display: --version must answer before the window would need one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/$program" --version) ||
    fail "$program --version failed"
  echo "$program --version: $out"
  [ "$out" = "$program $version" ] || fail "$program --version says \"$out\", not \"$program $version\""
}
check_version halvorix-split
check_version halvorix-import
check_version halvorix
echo "the package installs and both programs run from the scratch root"
