#!/usr/bin/env bash
# Checks a Debian package of the program: unpacks it into a scratch folder
# and looks for every file a desktop needs, runs the validators of the
# desktop entry and the AppStream metadata, and lintian (which fails on
# errors). Usage: scripts/check-package.sh build/package/horomi_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/horomi-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch"

failures=0
fail() { echo "package: $*" >&2; failures=$((failures + 1)); }

# The width and height a PNG file's header gives, as "WxH".
png_size() {
    local w h
    w=$(od -An -j16 -N4 -tu1 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -j20 -N4 -tu1 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x${h}"
}

[ -x "$scratch/usr/bin/horomi" ] || fail "no program usr/bin/horomi"
for file in usr/share/applications/horomi.desktop \
            usr/share/metainfo/org.horomi.horomi.metainfo.xml \
            usr/share/doc/horomi/copyright usr/share/doc/horomi/changelog.gz \
            usr/share/man/man1/horomi.1.gz; do
    [ -f "$scratch/$file" ] || fail "no $file"
done
for size in 48 128 256; do
    icon="$scratch/usr/share/icons/hicolor/${size}x${size}/apps/horomi.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
        fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$scratch/usr/share/doc/horomi/copyright" || fail "copyright is not machine-readable"
grep -q '<project_license>MIT</project_license>' \
    "$scratch/usr/share/metainfo/org.horomi.horomi.metainfo.xml" || fail "metainfo: no MIT license"
# The dependencies come from the binary, not from a list typed by hand.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"

desktop-file-validate "$scratch/usr/share/applications/horomi.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/org.horomi.horomi.metainfo.xml" ||
    fail "AppStream metadata"
lintian --no-cfg "$deb" || fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "package: $(basename "$deb") has every file; validators and lintian report no errors"
