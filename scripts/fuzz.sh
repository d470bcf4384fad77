#!/usr/bin/env bash
# Builds the fuzz targets, replays each checked-in corpus, then fuzzes each
# target for FUZZ_SECONDS (default 30) seconds. Fails on any finding.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"
koa_build fuzz

seconds=${FUZZ_SECONDS:-30}
status=0
shopt -s nullglob
for target in build-fuzz/bin/fuzz_*; do
    name=$(basename "$target")
    corpus=tests/fuzz/corpus/${name#fuzz_}
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    echo "== $name: replaying $(ls "$work" | wc -l) corpus files, then fuzzing ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$work/" "$work" 2>"$work.log"; then
        echo "!! $name found a fault:"; tail -n 40 "$work.log"; status=1
    else
        grep -E '^stat::(number_of_executed_units|new_units_added)' "$work.log" || true
        units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
        [ -n "$units" ] && echo "   $name: $((units / seconds)) inputs a second"
    fi
    rm -rf "$work" "$work.log"
done
exit "$status"
