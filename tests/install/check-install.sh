#!/usr/bin/env bash
# Checks what a desktop gets from Quorvid. The desktop entry and the AppStream metainfo pass their
# validators; `cmake --install` and the Debian package each lay out the program folder, the link on
# the PATH, the desktop entry, the metainfo, the list file type and the icon in every size; the
# package depends on the Qt libraries and on xdg-utils.
#
#     check-install.sh SOURCE_DIR BUILD_DIR [CMAKE [CPACK]]
#
# It writes only to a temporary folder of its own, so it can run beside other tests.
set -euo pipefail

src=$1
build=$2
cmake=${3:-cmake}
cpack=${4:-cpack}

for tool in desktop-file-validate appstreamcli update-mime-database dpkg-deb dpkg-shlibdeps file lintian gzip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvid-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DESTDIR

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
entry=example.kelmaris.quorvid.desktop
metainfo=example.kelmaris.quorvid.metainfo.xml
listtype=application/x-quorvid-fingerprint-list
sizes=(16 22 24 32 48 64 128 256)

# desktop-file-validate prints warnings and hints but fails on errors only; the entry must give
# it nothing to say.
validate_entry() {
    local said
    said=$(desktop-file-validate "$1" 2>&1) || true
    [ -z "$said" ] || fail "desktop-file-validate $1: $said"
}

# appstreamcli notes that it does not know the reserved .example top-level domain of the
# component id; that note is the only one allowed.
# With --pedantic it must not even have a pedantic remark.
appstream() {
    appstreamcli "$@" --no-net --strict --override=cid-maybe-not-rdns=pedantic >"$work/appstream.log" 2>&1 \
        || fail "appstreamcli $*: $(cat "$work/appstream.log")"
    appstreamcli "$@" --no-net --pedantic >"$work/appstream.log" 2>&1 || true
    if grep -v '^I: .* cid-maybe-not-rdns ' "$work/appstream.log" | grep -q '^[EWIP]:'; then
        fail "appstreamcli $* --pedantic: $(cat "$work/appstream.log")"
    fi
}

# The value of KEY in a desktop entry.
entry_value() { sed -n "s/^$2=//p" "$1"; }

# The text of the first XML element NAME (with any attributes) in a file.
xml_text() { sed -n "s:.*<$2[^>]*>\([^<]*\)</${2%% *}>.*:\1:p" "$1" | head -n 1; }

# Checks an installed tree whose root holds bin/, lib/ and share/. The settings file lies in
# the folder CONFIG (as the program folder's link names it), found in the tree at TREE_CONFIG.
check_tree() {
    local root=$1 what=$2 config=$3 treeConfig=$4

    # The program folder, reached through the link on the PATH. The link is relative, so the
    # tree still works where a package or DESTDIR puts it.
    local link=$root/bin/Quorvid program
    if [ ! -L "$link" ]; then
        fail "$what: bin/Quorvid is missing or not a link"
        return
    fi
    case $(readlink "$link") in /*) fail "$what: bin/Quorvid points to an absolute path" ;; esac
    program=$(readlink -f "$link")
    [ "$program" = "$(readlink -f "$root")/lib/quorvid/Quorvid" ] \
        || fail "$what: bin/Quorvid leads to $program, not lib/quorvid/Quorvid"
    # Commands are lower case on Linux: "quorvid" starts the same program.
    [ "$(readlink "$root/bin/quorvid")" = "$(readlink "$link")" ] \
        || fail "$what: bin/quorvid is not a link beside bin/Quorvid to the same program"
    local kind
    kind=$(file -b "$program")
    [[ -x $program && $kind == ELF*executable* ]] || fail "$what: the program is not an executable: $kind"
    local f
    for f in instruct.txt release.txt license.txt Quorvid.html; do
        cmp -s "$build/dist/$f" "$root/lib/quorvid/$f" || fail "$what: lib/quorvid/$f differs from the build's dist/$f or is missing"
    done
    # The settings file is a configuration file, which the program reads through a link in its
    # folder.
    [ "$(readlink "$root/lib/quorvid/Quorvid.dat")" = "$config/Quorvid.dat" ] \
        || fail "$what: lib/quorvid/Quorvid.dat is no link to $config/Quorvid.dat"
    cmp -s "$build/dist/Quorvid.dat" "$treeConfig/Quorvid.dat" || fail "$what: $config/Quorvid.dat differs from the build's dist/Quorvid.dat or is missing"

    # The manual pages, compressed as Debian's policy wants them: one for each program on the
    # PATH.
    local page
    for page in Quorvid quorvid quorvid-check; do
        f=$root/share/man/man1/$page.1.gz
        gzip -t "$f" 2>/dev/null || fail "$what: share/man/man1/$page.1.gz is missing or not gzip"
    done
    # The copyright in the machine-readable format, and a changelog whose latest entry is this
    # version.
    head -n 1 "$root/share/doc/quorvid/copyright" 2>/dev/null |
        grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
        || fail "$what: share/doc/quorvid/copyright is missing or not machine-readable"
    [ "$(zcat "$root/share/doc/quorvid/changelog.gz" 2>/dev/null | head -n 1 | sed -n 's/^quorvid (\([^)]*\)).*/\1/p')" = "$version" ] \
        || fail "$what: share/doc/quorvid/changelog.gz has no entry for $version at its top"

    # The desktop entry starts the program on the PATH and names an installed icon and the
    # installed list file type.
    local desktop=$root/share/applications/$entry icon=
    if [ -f "$desktop" ]; then
        validate_entry "$desktop"
        local exec
        exec=$(entry_value "$desktop" Exec)
        [ -x "$root/bin/${exec%% *}" ] || fail "$what: the entry's Exec=$exec is not in bin/"
        # The file that a file manager opens reaches the program.
        [[ $exec == *" %f" ]] || fail "$what: the entry's Exec=$exec does not pass the file (%f)"
        icon=$(entry_value "$desktop" Icon)
        [[ ";$(entry_value "$desktop" MimeType)" == *";$listtype;"* ]] \
            || fail "$what: the entry does not open $listtype"
    else
        fail "$what: share/applications/$entry is missing"
    fi

    # The icon in every size, each a PNG of its own pixel size, and scalable; nothing else.
    if [ -n "$icon" ]; then
        local s desc
        for s in "${sizes[@]}"; do
            f=$root/share/icons/hicolor/${s}x$s/apps/$icon.png
            desc=$(file -b "$f")
            [[ $desc == "PNG image data, $s x $s, "* ]] || fail "$what: ${f#"$root/"}: $desc"
        done
        f=$root/share/icons/hicolor/scalable/apps/$icon.svg
        desc=$(file -b "$f")
        [[ $desc == SVG* ]] || fail "$what: ${f#"$root/"}: $desc"
        local others
        others=$(find "$root/share/icons" -type f ! -name "$icon.png" ! -name "$icon.svg")
        [ -z "$others" ] || fail "$what: other files among the icons: $others"
    fi

    # The metainfo launches the installed entry, shows the same icon and knows this release.
    local meta=$root/share/metainfo/$metainfo
    if [ -f "$meta" ]; then
        appstream validate "$meta"
        appstream validate-tree "$root"
        [ "$(xml_text "$meta" id).metainfo.xml" = "$metainfo" ] || fail "$what: the metainfo's id is not its file name"
        [ "$(xml_text "$meta" 'launchable type="desktop-id"')" = "$entry" ] || fail "$what: the metainfo launches another entry"
        [ "$(xml_text "$meta" 'icon type="stock"')" = "$icon" ] || fail "$what: the metainfo shows another icon"
        grep -q "<release version=\"$version\" date=\"[0-9-]*\"" "$meta" || fail "$what: the metainfo has no release $version"
        # Its screenshots ship in the package, as the pictures of the size the metainfo gives.
        local shots=0 width height url desc
        while read -r width height url; do
            shots=$((shots + 1))
            f=$root/share/doc/quorvid/screenshots/${url##*/}
            desc=$(file -b "$f")
            [[ $desc == "PNG image data, $width x $height, "* ]] \
                || fail "$what: screenshot ${url##*/}: $desc, not $width x $height"
        done < <(sed -n 's:.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">\([^<]*\)</image>.*:\1 \2 \3:p' "$meta")
        [ "$shots" -ge 1 ] || fail "$what: the metainfo shows no screenshot"
    else
        fail "$what: share/metainfo/$metainfo is missing"
    fi

    # The list file type, compiled as a desktop compiles it: *.fpt is a list, a kind of text,
    # shown with the program's icon.
    local mime=$work/mime-$what
    mkdir -p "$mime/packages"
    if cp "$root/share/mime/packages/quorvid.xml" "$mime/packages/" 2>/dev/null; then
        update-mime-database "$mime" >"$work/mime.log" 2>&1 || fail "$what: update-mime-database: $(cat "$work/mime.log")"
        grep -qxF "50:$listtype:*.fpt" "$mime/globs2" 2>/dev/null || fail "$what: *.fpt is not of the type $listtype"
        grep -qxF "$listtype text/plain" "$mime/subclasses" 2>/dev/null || fail "$what: $listtype is not text"
        grep -qxF "$listtype:$icon" "$mime/icons" 2>/dev/null || fail "$what: $listtype has not the icon $icon"
    else
        fail "$what: share/mime/packages/quorvid.xml is missing"
    fi
}

echo "== desktop entry and metainfo, as the build writes them"
validate_entry "$build/desktop/$entry"
appstream validate "$build/desktop/$metainfo"

echo "== cmake --install"
if "$cmake" --install "$build" --prefix "$work/root" >"$work/install.log" 2>&1; then
    check_tree "$work/root" install "$work/root/etc/quorvid" "$work/root/etc/quorvid"
else
    fail "cmake --install: $(cat "$work/install.log")"
fi

echo "== Debian package"
if "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
    deb=$work/package/quorvid_${version}_$(dpkg --print-architecture).deb
    if [ -f "$deb" ]; then
        dpkg-deb --info "$deb"
        dpkg-deb --contents "$deb" | tee "$work/contents"
        # dpkg-shlibdeps gives each library's package with its least version.
        depends=", $(dpkg-deb --field "$deb" Depends),"
        for p in libqt6core6 libqt6gui6 libqt6widgets6; do
            [[ $depends == *", $p (>= "* ]] || fail "package: Depends lacks $p: $depends"
        done
        [[ $depends == *", xdg-utils,"* ]] || fail "package: Depends lacks xdg-utils: $depends"
        [ "$(dpkg-deb --field "$deb" Package Version | tr '\n' ' ')" = "Package: quorvid Version: $version " ] \
            || fail "package: not quorvid $version"
        for field in Maintainer Description Section Homepage; do
            [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "package: no $field"
        done
        owners=$(awk '$2 != "root/root"' "$work/contents")
        [ -z "$owners" ] || fail "package: files not owned by root: $owners"
        dpkg-deb -x "$deb" "$work/deb"
        check_tree "$work/deb/usr" package /etc/quorvid "$work/deb/etc/quorvid"
        [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = /etc/quorvid/Quorvid.dat ] \
            || fail "package: /etc/quorvid/Quorvid.dat is not its one configuration file"
        # lintian, as a distribution checks a package: no error and no warning; its notes (I:)
        # are shown, not counted. It fails on a tag of either kind, or when it cannot run.
        if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1; then
            grep -v '^running with root privileges' "$work/lintian.log" || true
        else
            fail "package: lintian: $(cat "$work/lintian.log")"
        fi
    else
        fail "cpack made no $deb: $(ls "$work/package")"
    fi
else
    fail "cpack: $(cat "$work/cpack.log")"
fi

if [ "$failures" -ne 0 ]; then
    echo "the install tree or the package is not as it should be" >&2
    exit 1
fi
echo "install tree and package: all checks passed"
