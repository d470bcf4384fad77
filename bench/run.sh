#!/usr/bin/env bash
# Runs every benchmark: builds the default preset, then each bench/bench_*.sh
# in name order, passing on any arguments. Each prints its ratio against a
# baseline measured in the same run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/setup.sh"
cd "$KOA_ROOT"
koa_build default

status=0
for bench in bench/bench_*.sh; do
    echo "== $(basename "$bench")"
    bash "$bench" "$@" || status=1
done
exit "$status"
