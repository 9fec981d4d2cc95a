#!/usr/bin/env bash
# Builds the two Debian packages from the finished build (no compiling), unpacks them into a
# temporary root and checks them as a user's system would see them: the files, the menu entry,
# the metainfo, the .VDC document type (by name and by content), the unit, the programs
# themselves and lintian.
# usage: tst_packages.sh SOURCE_DIR BUILD_DIR VERSION
set -uo pipefail

src=$1 build=$2 version=$3
arch=$(dpkg --print-architecture)

for tool in dpkg-deb cpack desktop-file-validate update-desktop-database appstreamcli lintian update-mime-database gio file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup installs it)"
    exit 77
  fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Nothing of the user running the test is read or written: the desktop database, the MIME
# database and the programs' own folders all start empty.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/config XDG_CONFIG_DIRS=$tmp/home/config \
  XDG_DATA_HOME=$tmp/home/share XDG_CACHE_HOME=$tmp/home/cache XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
lacks() { ! grep -q "$1" <<<"$2"; } # lacks PATTERN TEXT

"$src/scripts/package" --no-build --build-dir "$build" "$tmp/dist" || { echo "FAIL: scripts/package"; exit 1; }
client=$tmp/dist/velmora_${version}_${arch}.deb
operator=$tmp/dist/velmora-operator_${version}_${arch}.deb
for deb in "$client" "$operator"; do
  [ -f "$deb" ] || { echo "FAIL: $(basename "$deb") was not built"; ls "$tmp/dist"; exit 1; }
done

root=$tmp/root
dpkg-deb -x "$client" "$root"
dpkg-deb -x "$operator" "$root"

# --- what the packages hold and need -------------------------------------------------------------
for f in usr/bin/velmora usr/bin/velmora-cli usr/bin/velmora-operator; do
  check "$f is an executable" test -x "$root/$f"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/velmora.png
  check "icon ${size}x${size}" grep -q "PNG image data, $size x $size" <(file "$png")
done
check "scalable icon" test -s "$root/usr/share/icons/hicolor/scalable/apps/velmora.svg"
for pkg in velmora velmora-operator; do
  check "$pkg copyright and changelog" test -s "$root/usr/share/doc/$pkg/copyright" -a -s "$root/usr/share/doc/$pkg/changelog.gz"
done

client_depends=$(dpkg-deb -f "$client" Depends)
# libqt6widgets6 can only come from dpkg-shlibdeps reading the binaries; the other two are the
# plug-in and translations Qt loads at run time.
for dep in libqt6widgets6 libzip4 qt6-translations-l10n libqt6sql6-sqlite; do
  check "velmora depends on $dep" grep -q "\b$dep\b" <<<"$client_depends"
done
check "velmora-operator depends on libqt6httpserver6" grep -q 'libqt6httpserver6' <<<"$(dpkg-deb -f "$operator" Depends)"
check "velmora-operator does not pull in the desktop program's libraries" \
  lacks libqt6widgets6 "$(dpkg-deb -f "$operator" Depends)"

# --- menu entry, metainfo --------------------------------------------------------------------------
desktop=$root/usr/share/applications/example.velmora.Velmora.desktop
check "desktop-file-validate" desktop-file-validate "$desktop"
check "desktop entry opens documents of the .VDC type" grep -qx 'MimeType=application/x-velmora-table;' "$desktop"
check "desktop entry has a Persian name" grep -qx 'Name\[fa\]=ولمورا' "$desktop"
check "appstreamcli validate" appstreamcli validate --no-net "$root/usr/share/metainfo/example.velmora.Velmora.metainfo.xml"

# --- the .VDC type, by name and by content, as the desktop's MIME database sees it ---------------
mime=$tmp/share/mime
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$root/usr/share/mime/packages/velmora.xml" "$mime/packages/"
check "update-mime-database accepts the type" update-mime-database "$mime" >/dev/null
content_type() {
  XDG_DATA_DIRS=$tmp/share gio info -a standard::content-type "$1" 2>&1 \
    | sed -n 's/^ *standard::content-type: //p'
}
printf 'Mobile,Name\n09120000001,علی\n' >"$tmp/list.csv"
appdir=$tmp/appdir
check "velmora-cli writes a table document" \
  "$root/usr/bin/velmora-cli" --appdir "$appdir" table convert "$tmp/list.csv" "$tmp/list.VDC"
cp "$tmp/list.VDC" "$tmp/list.vdc"
cp "$tmp/list.VDC" "$tmp/attachment"
(cd "$tmp" && cp list.csv Data.txt && cmake -E tar cf other.zip --format=zip Data.txt)
cp "$tmp/other.zip" "$tmp/other"
for f in list.VDC list.vdc attachment; do
  type=$(content_type "$tmp/$f")
  check "$f is application/x-velmora-table (got $type)" test "$type" = application/x-velmora-table
done
type=$(content_type "$tmp/other")
check "a ZIP without Data.vtbl stays application/zip (got $type)" test "$type" = application/zip
# What a double click runs: the desktop's default application for the type (GIO lists an entry
# only when its program is on PATH).
cp -r "$root/usr/share/applications" "$tmp/share/"
update-desktop-database "$tmp/share/applications" 2>/dev/null # the check below shows what it built
default=$(PATH=$root/usr/bin:$PATH XDG_DATA_DIRS=$tmp/share gio mime application/x-velmora-table 2>&1 | head -1)
check "a .VDC document opens with Velmora (got: $default)" grep -q 'example.velmora.Velmora.desktop$' <<<"$default"

# --- the operator's service --------------------------------------------------------------------------
unit=$root/usr/lib/systemd/system/velmora-operator.service
check "unit reads /etc/velmora/operator.conf" grep -qx 'EnvironmentFile=/etc/velmora/operator.conf' "$unit"
check "unit starts the installed binary" grep -q '^ExecStart=/usr/bin/velmora-operator ' "$unit"
for key in VELMORA_OPERATOR_PORT VELMORA_OPERATOR_DATA; do
  check "operator.conf sets $key" grep -q "^$key=" "$root/etc/velmora/operator.conf"
done
check "unit runs as velmora-operator" grep -qx 'User=velmora-operator' "$unit"
if command -v systemd-sysusers >/dev/null; then
  mkdir -p "$tmp/sysroot/etc"
  systemd-sysusers --root="$tmp/sysroot" "$root/usr/lib/sysusers.d/velmora-operator.conf" 2>/dev/null
  check "the package declares the system user velmora-operator" grep -q '^velmora-operator:' "$tmp/sysroot/etc/passwd"
else
  echo "skipped: systemd-sysusers is missing, the system user is not checked"
fi
dpkg-deb -e "$operator" "$tmp/operator-control"
check "operator.conf is a conffile" grep -qx '/etc/velmora/operator.conf' "$tmp/operator-control/conffiles"
check "the unit is not enabled by the package" \
  lacks 'systemctl.* enable\|deb-systemd-helper\|wants' "$(cat "$tmp/operator-control/postinst") $(find "$root/etc")"

# --- the unpacked programs run ---------------------------------------------------------------------
out=$("$root/usr/bin/velmora-cli" --help 2>&1)
check "velmora-cli --help" grep -q '^usage: velmora-cli' <<<"$out"
# No display and no platform plug-in named: --version answers before any window exists.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/velmora" --version 2>&1)
check "velmora --version without a display (got: $out)" grep -q "^velmora $version " <<<"$out"
# The unpacked program starts and shows its sign-in window, whose first showing writes Data.ini.
timeout -k 5 10 env QT_QPA_PLATFORM=offscreen "$root/usr/bin/velmora" --appdir "$tmp/appdir-gui" >"$tmp/gui.log" 2>&1
status=$?
check "velmora runs until stopped (status $status)" test "$status" -eq 124
check "velmora showed its sign-in window" test -f "$tmp/appdir-gui/Data.ini"
[ "$status" -eq 124 ] || cat "$tmp/gui.log"
out=$("$root/usr/bin/velmora-operator" --version 2>&1)
check "velmora-operator --version (got: $out)" grep -qx "velmora-operator $version" <<<"$out"

# --- lintian -----------------------------------------------------------------------------------------
# Errors fail; warnings are shown for whoever reads the log.
lintian --allow-root --fail-on error "$client" "$operator" >"$tmp/lintian.log" 2>&1
status=$?
cat "$tmp/lintian.log"
check "lintian reports no errors" test "$status" -eq 0

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
