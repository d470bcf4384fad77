#!/usr/bin/env bash
# Installs the Debian packages the project needs (when run as root), then
# configures and builds the given CMake presets (default: "default").
# Sourced by demo.sh and test.sh; safe to run again from any state.
set -euo pipefail

KOA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export KOA_ROOT

# What each package is for is listed in the README. The programs' own build
# (and the demo) need only the first five; the tests need them all.
KOA_BUILD_PACKAGES=(g++ cmake ninja-build python3 libdeflate-dev)
KOA_PACKAGES=("${KOA_BUILD_PACKAGES[@]}" libgtest-dev clang libclang-rt-14-dev tmux procps time dpkg-dev file lintian mandoc unadf strace
    googletest g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64)

koa_missing_packages() {
    local missing=() wanted=("${KOA_PACKAGES[@]}")
    # A script that needs only the build sets KOA_ONLY_BUILD=1 before sourcing.
    [ "${KOA_ONLY_BUILD:-0}" = 1 ] && wanted=("${KOA_BUILD_PACKAGES[@]}")
    for p in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    echo "${missing[@]:-}"
}

koa_install_packages() {
    local missing
    missing=$(koa_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: $missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        # shellcheck disable=SC2086
        apt-get install -y -qq --no-install-recommends $missing
    else
        echo "Some packages are missing. Run this once, then run the command again:"
        echo "  sudo apt-get install -y $missing"
        exit 1
    fi
}

koa_build() {
    local preset
    for preset in "$@"; do
        cmake --preset "$preset" -S "$KOA_ROOT" >/dev/null
        cmake --build --preset "$preset" -j "$(nproc)"
    done
}

koa_install_packages
