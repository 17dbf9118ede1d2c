#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Usage: scripts/deps.sh [extra packages...]
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-image-formats-plugins libqt6svg6 libbenchmark-dev
          libzip-dev libjpeg62-turbo-dev pkgconf zlib1g-dev libpng-dev libxcb1-dev xvfb desktop-file-utils appstream "$@")
missing=()
for p in "${packages[@]}"; do
    # Unpacked and configured; its triggers (a cache refresh, say) may still
    # be due, which does not keep it from working.
    case "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" in
        "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited") ;;
        *) missing+=("$p") ;;
    esac
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    # Another package manager at work holds the lock: wait for it (10 minutes at most).
    lock=(-o DPkg::Lock::Timeout=600)
    $SUDO apt-get "${lock[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get "${lock[@]}" install -y -qq "${missing[@]}"
fi
