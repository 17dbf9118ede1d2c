#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what a desktop
# needs from it: the executable, the desktop entry, the AppStream metainfo and
# the hicolor icons, and that desktop-file-validate and appstreamcli accept
# the installed entry and metainfo.
#
# Usage: tests/install_check.sh [--program-only] <build directory> <application id>
# --program-only first removes the generated desktop entry and builds only the
# `pintamo` target, as scripts/run.sh does, so that the install of such a
# build is checked.
# CMAKE names the cmake program to build and install with (default: cmake).
set -u

programOnly=false
if [ "${1:-}" = --program-only ]; then
    programOnly=true
    shift
fi
build=$1
id=$2
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "FAIL: $tool is not installed; scripts/deps.sh installs it (desktop-file-utils, appstream)"
        exit 1
    fi
done

if $programOnly; then
    rm -f "$build/desktop/$id.desktop"
    if ! log=$("${CMAKE:-cmake}" --build "$build" --target pintamo 2>&1); then
        echo "$log"
        echo "FAIL: ${CMAKE:-cmake} --build $build --target pintamo"
        exit 1
    fi
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/pintamo-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

if ! log=$("${CMAKE:-cmake}" --install "$build" --prefix "$prefix" 2>&1); then
    echo "$log"
    echo "FAIL: ${CMAKE:-cmake} --install $build --prefix $prefix"
    exit 1
fi

# The value of `key` in the [Desktop Entry] group of a desktop file.
entry_value() {
    sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"
}

# "<width>x<height>" from the IHDR chunk of a PNG file, or nothing when the
# file does not start with the PNG signature.
png_size() {
    [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || return
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1 * 256 + $2) * 256 + $3) * 256 + $4, (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}

share=$prefix/share
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml

[ -x "$prefix/bin/pintamo" ] || fail "bin/pintamo is missing or not executable"
[ -f "$share/doc/pintamo/LICENSE" ] || fail "share/doc/pintamo/LICENSE is missing"

if [ -f "$desktop" ]; then
    [ "$(entry_value "$desktop" Exec)" = "pintamo %f" ] || fail "desktop entry: Exec is '$(entry_value "$desktop" Exec)'"
    [ "$(entry_value "$desktop" Icon)" = "$id" ] || fail "desktop entry: Icon is '$(entry_value "$desktop" Icon)', not $id"
    mime=$(entry_value "$desktop" MimeType)
    for type in image/png image/jpeg image/bmp; do
        case ";$mime" in
            *";$type;"*) ;;
            *) fail "desktop entry: MimeType '$mime' lacks $type" ;;
        esac
    done
else
    fail "share/applications/$id.desktop is missing"
fi

if [ -f "$metainfo" ]; then
    grep -q "<id>$id</id>" "$metainfo" || fail "metainfo: the component id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
        || fail "metainfo: the launchable is not $id.desktop"
else
    fail "share/metainfo/$id.metainfo.xml is missing"
fi

for size in 16 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x$size/apps/$id.png
    if [ ! -f "$icon" ]; then
        fail "icon ${size}x$size is missing"
        continue
    fi
    actual=$(png_size "$icon")
    [ "$actual" = "${size}x$size" ] || fail "icon ${size}x$size: the PNG is '${actual:-not a PNG}'"
done

scalable=$share/icons/hicolor/scalable/apps/$id.svg
if [ -f "$scalable" ]; then
    grep -q "<svg" "$scalable" || fail "the scalable icon is not an SVG picture"
else
    fail "the scalable icon is missing"
fi
[ -f "$metainfo" ] && ! grep -q "<screenshot type=\"default\">" "$metainfo" && fail "metainfo: no default screenshot"

if [ -f "$desktop" ]; then
    echo "desktop-file-validate $id.desktop:"
    output=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    printf '%s\n' "${output:-(no output)}"
    if [ "$status" -ne 0 ] || printf '%s\n' "$output" | grep -q ': error: '; then
        fail "desktop-file-validate reports errors"
    fi
fi

if [ -f "$metainfo" ]; then
    echo "appstreamcli validate --no-net $id.metainfo.xml:"
    appstreamcli validate --no-net --no-color "$metainfo" 2>&1 || fail "appstreamcli validate reports errors"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "installed tree is complete and valid"
