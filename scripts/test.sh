#!/usr/bin/env bash
# The test command: checks the host boundary (scripts/check_host_boundary.sh),
# installs what is missing, builds, and runs every test:
# the unit and end-to-end tests (plain and under ASan + UBSan), then the
# fuzz targets over their corpora and for a short bounded time; the Windows
# build and its tests under Wine (scripts/windows_tests.sh); then the Debian
# package (scripts/check_package.sh).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"

status=0
# Each host's headers and calls only in its backend and its host-only tests.
bash scripts/check_host_boundary.sh || status=1

koa_build ci
ctest --preset ci -j "$(nproc)" || status=1

koa_build asan
ctest --preset asan -j "$(nproc)" || status=1

bash scripts/fuzz.sh || status=1

# The Windows programs and their tests under Wine.
bash scripts/windows_tests.sh || status=1

# The man pages: mandoc's lint, and any warning fails.
mandoc -T lint -W warning docs/man/*.1 || status=1

# The Debian package: built from the release build and checked as installed.
bash scripts/check_package.sh || status=1

if [ "$status" -eq 0 ]; then echo "All tests passed."; else echo "Some tests FAILED."; fi
exit "$status"
