#!/usr/bin/env bash
# Checks that each folder of src/ includes only its own headers and those of
# the folders it may use: raster <- document <- canvas, tools, filters <- shell,
# with imageio beside them (it may use raster). A header is included by its
# bare name, so the folder is found by where that name lives.
# Usage: include_rooms_check.sh <source dir>
set -euo pipefail
src="$1/src"
declare -A allowed=(
    [raster]="raster"
    [document]="document raster"
    [canvas]="canvas document raster"
    [tools]="tools canvas document raster"
    [filters]="filters document raster"
    [imageio]="imageio raster"
    [shell]="shell canvas tools filters imageio document raster"
)
declare -A home=()
for file in "$src"/*/*; do
    home[$(basename "$file")]=$(basename "$(dirname "$file")")
done
status=0
for file in "$src"/*/*; do
    room=$(basename "$(dirname "$file")")
    [ -n "${allowed[$room]+x}" ] || { echo "unknown folder: $room"; status=1; continue; }
    while read -r header; do
        target=${home[$header]:-}
        [ -n "$target" ] || continue
        case " ${allowed[$room]} " in
            *" $target "*) ;;
            *) echo "${file#"$1"/}: $room includes $target/$header"; status=1 ;;
        esac
    done < <(grep -oP '^#include "\K[^"]+' "$file" || true)
done
[ $status -eq 0 ] && echo "every include keeps to its folder's rooms"
exit $status
