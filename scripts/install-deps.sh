#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quorvid need.
set -euo pipefail

packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    xvfb xauth          # the real window without a display, for trying the program
    openbox             # a window manager on it, as users have one (tests, benchmarks)
    x11-utils xdotool   # the desktop test reads the stacking and focus and answers the box
    dbus-daemon at-spi2-core python3-pyatspi  # and reads the grid as a screen reader does
    libglib2.0-bin      # gio open, as a file manager opens a list
    coreutils           # md5sum: the oracle that quorvid-check exchanges lists with
    openssl             # a second MD5 oracle for the benchmarks
    time                # GNU time: the peak memory of the command-line benchmark's runs
    xdg-utils           # xdg-open, which shows the help and the documents
    desktop-file-utils  # the install check: the desktop entry's validator,
    appstream           # the metainfo's validator,
    shared-mime-info    # the list file type's database,
    dpkg-dev            # the package's dependencies (dpkg-shlibdeps)
    lintian             # the package as a distribution checks it
    file                # and the icons' pixel sizes
    python3             # the picture script, which a test runs to check the pictures
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
