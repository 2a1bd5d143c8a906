#!/usr/bin/env bash
# The Debian package through its life on a system, as an administrator and a user meet it: it
# installs; an edit of its settings file /etc/quorvid/Quorvid.dat survives an upgrade; a list
# opens from the file manager's side (gio open) with its rows in the grid, and the installed
# program reads the edited settings through its folder; a missing list gives "File not found."
# above the main window; the purge leaves nothing behind. Run it inside tests/desktop/session.sh,
# as root: it installs the package system-wide.
#
#     installed-package.sh BUILD_DIR [CPACK]
#
# It touches only a system without a quorvid package of its own (it ends with 77, skipped,
# elsewhere), and one run at a time on the machine holds the system's packages.
set -euo pipefail
build=$1
cpack=${2:-cpack}
title="Quorvid 3.4"
source "$(dirname "$0")/lib.sh"
for tool in dpkg dpkg-deb dpkg-query gio flock; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
[[ $(id -u) -eq 0 ]] || { echo "SKIP: installing a package system-wide needs root"; exit 77; }

# One run at a time on this machine, whichever checkout it comes from.
exec 9>"${TMPDIR:-/tmp}/quorvid-package-test.lock"
flock -w 900 9 || fail "another run held the system's packages for 15 minutes"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
upgrade=$version+lifecycle # marks the test's own package, should a run be cut short
installed() { dpkg-query -W -f='${db:Status-Abbrev}${Version}' quorvid 2>/dev/null || true; }
case $(installed) in
    "" | "un "*) ;;
    *"$upgrade" | "ii $version") echo "a package of an earlier run is left: purging it"; dpkg --purge quorvid >/dev/null ;;
    *) echo "SKIP: quorvid $(installed) is installed on this system; the test leaves it alone"; exit 77 ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-package.XXXXXX")
log=$work/log
app=
ours=
cleanup() {
    [[ -z $app ]] || kill "$app" 2>/dev/null || true
    [[ -z $ours ]] || dpkg --purge quorvid >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# dpkg, waiting while another program (apt) holds the packages' lock.
package() {
    for _ in $(seq 90); do
        dpkg "$@" >"$work/dpkg.log" 2>&1 && return 0
        grep -q 'lock' "$work/dpkg.log" || fail "dpkg $*: $(cat "$work/dpkg.log")"
        sleep 2
    done
    fail "dpkg $*: the lock stayed held: $(cat "$work/dpkg.log")"
}

# The package as built, and its next version with the same files.
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
first=$work/package/quorvid_${version}_$(dpkg --print-architecture).deb
[[ -f $first ]] || fail "cpack made no $first"
dpkg-deb -R "$first" "$work/next"
sed -i "s/^Version: .*/Version: $upgrade/" "$work/next/DEBIAN/control"
next=$work/next.deb
dpkg-deb --root-owner-group -b "$work/next" "$next" >/dev/null

config=/etc/quorvid/Quorvid.dat
# Installed: the settings file is the package's configuration file, read through the folder.
ours=yes
package -i "$first"
[[ $(installed) == "ii $version" ]] || fail "after installing: $(installed)"
dpkg-query -W -f='${Conffiles}\n' quorvid | grep -q "^ $config " || fail "$config is not a configuration file"
[[ $(readlink /usr/lib/quorvid/Quorvid.dat) == "$config" ]] || fail "the program folder has no link to $config"

# The administrator switches the beep on; the upgrade keeps the edit, without asking.
sed -i 's/^Sound=0$/Sound=1/' "$config"
printf '; Changed by the administrator\n' >>"$config"
cp "$config" "$work/edited"
package -i "$next"
[[ $(installed) == "ii $upgrade" ]] || fail "after the upgrade: $(installed)"
cmp -s "$config" "$work/edited" || fail "the upgrade undid the edit of $config: $(diff "$work/edited" "$config")"
leftovers=$(ls /etc/quorvid/ | grep -v '^Quorvid.dat$' || true)
[[ -z $leftovers ]] || fail "the upgrade left $leftovers in /etc/quorvid"

# A list opened as a file manager opens it: its type's default program, with the file.
mkdir -p "$work/lists" "$XDG_CONFIG_HOME"
printf 'x' >"$work/lists/a.txt"
printf 'AA:BB+a.txt\r\n+b.txt\r\n' >"$work/lists/week.fpt"
gio open "$work/lists/week.fpt" >"$log" 2>&1 || fail "gio open: $(cat "$log")"
waitFor "the installed program comes up" mainWindow
app=$(pidOf "$(mainWindow)")
expect "gio open shows the list's rows" grid "$header"$'\n\tAA:BB\t'"$work/lists/a.txt"$'\n\t\t'"$work/lists/b.txt"
# The first start took the beep from the edited settings file.
grep -qxF '"Sound"="1"' "$XDG_CONFIG_HOME/Kelmaris/Quorvid.reg" 2>/dev/null ||
    fail "the program did not read the edited $config: $(cat "$XDG_CONFIG_HOME/Kelmaris/Quorvid.reg" 2>&1)"
kill "$app"; app=
noMainWindow() { ! mainWindow >/dev/null; }
waitFor "the program ends" noMainWindow

# The installed program on the PATH with a missing list.
(cd "$work/lists" && exec Quorvid missing.fpt) >"$log" 2>&1 &
app=$!
waitFor "the error box stands above the main window" boxAboveMainWindow
expect "the error box says the list is missing" box "File not found."
kill "$app"; wait "$app" 2>/dev/null || true; app=

# The purge takes everything: the files, the configuration file and its folder, the list type
# from the MIME database and the entry from the desktop's cache.
dpkg-deb -c "$next" | awk '{ print substr($6, 2) }' | grep -v '/$' >"$work/files"
package --purge quorvid
ours=
[[ -z $(installed) || $(installed) == "un "* ]] || fail "after the purge: $(installed)"
while read -r f; do
    [[ ! -e $f && ! -L $f ]] || fail "the purge left $f"
done <"$work/files"
for d in /etc/quorvid /usr/lib/quorvid /usr/share/doc/quorvid; do
    [[ ! -e $d ]] || fail "the purge left $d"
done
[[ ! -e /usr/share/mime/application/x-quorvid-fingerprint-list.xml ]] || fail "the list type stayed in the MIME database"
! grep -q 'example.kelmaris.quorvid' /usr/share/applications/mimeinfo.cache 2>/dev/null ||
    fail "the desktop's cache still names the entry"
echo "installed, upgraded with the edited $config kept, opened a list through gio, showed" \
    "\"File not found.\" above the main window, purged without a trace"
