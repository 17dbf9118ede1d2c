#!/usr/bin/env bash
# Checks which packages scripts/deps.sh counts as installed and how it calls
# apt-get, with dpkg-query, apt-get and sudo replaced by stand-ins that
# change nothing on this machine.
#
# Usage: tests/deps_check.sh <source directory>
set -u

source=$1
failures=0
fake=$(mktemp -d "${TMPDIR:-/tmp}/pintamo-deps.XXXXXX")
trap 'rm -rf "$fake"' EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# dpkg-query reports the state named in $fake/states ("package state" lines),
# "install ok installed" for any other package, and nothing for "absent".
cat >"$fake/dpkg-query" <<'SCRIPT'
#!/usr/bin/env bash
package=${!#}
state=$(awk -v p="$package" '$1 == p { $1 = ""; sub(/^ /, ""); print }' "$FAKE/states")
[ "$state" = absent ] && exit 1
printf '%s' "${state:-install ok installed}"
SCRIPT
cat >"$fake/apt-get" <<'SCRIPT'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/apt-get.log"
SCRIPT
cat >"$fake/sudo" <<'SCRIPT'
#!/usr/bin/env bash
exec "$@"
SCRIPT
chmod +x "$fake/dpkg-query" "$fake/apt-get" "$fake/sudo"

# Runs deps.sh with the package states given as arguments; apt-get's calls
# end up in $fake/apt-get.log.
run_deps() {
    printf '%s\n' "$@" >"$fake/states"
    rm -f "$fake/apt-get.log"
    FAKE=$fake PATH="$fake:$PATH" bash "$source/scripts/deps.sh" extra-package >"$fake/out" 2>&1 \
        || fail "deps.sh failed: $(cat "$fake/out")"
}

run_deps "cmake install ok triggers-pending" "appstream install ok triggers-awaited"
[ ! -e "$fake/apt-get.log" ] || fail "packages with pending triggers counted as missing: apt-get $(cat "$fake/apt-get.log")"

run_deps "extra-package absent" "g++ deinstall ok config-files" "cmake install ok triggers-pending"
if [ ! -e "$fake/apt-get.log" ]; then
    fail "missing packages were not installed"
else
    install=$(grep -E '(^| )install ' "$fake/apt-get.log")
    case " $install " in
        *" extra-package "*) ;;
        *) fail "extra-package not installed: $install" ;;
    esac
    case " $install " in
        *" g++ "*) ;;
        *) fail "a removed package (config files left) not installed: $install" ;;
    esac
    case " $install " in
        *" cmake "*) fail "cmake, installed with pending triggers, installed again: $install" ;;
    esac
    while read -r call; do
        case " $call " in
            *" -o DPkg::Lock::Timeout="[1-9]*) ;;
            *) fail "apt-get does not wait for the package lock: apt-get $call" ;;
        esac
    done <"$fake/apt-get.log"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "deps.sh counts installed packages and waits for the lock"
