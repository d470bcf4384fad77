#!/usr/bin/env bash
# The Windows step of the test command: cross-builds every program and test
# with MinGW-w64 (the windows preset), runs the tests under Wine in a prefix
# of the build folder (never the user's own), and makes the release zip.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"

koa_build windows
# This host's build: its tests named Wine* drive the .exe files end to end.
koa_build ci

# A Wine prefix of our own, made once (about 10 s); no Mono or Gecko asked
# for. One wineserver stays up for the whole run, so that each test starts
# in a fraction of a second.
export WINEPREFIX="$KOA_ROOT/build-windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix is the build's own: a server left running in it (by a test run
# stopped half-way, say) is ended first.
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
fi
# No display: Wine's "null" graphics driver, with which a test can still
# make a console of its own (AllocConsole starts a console without a window).
if ! grep -qs '"Graphics"="null"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
fi
# The COM ports that the serial tests map to pseudo-terminals, in the
# registry before Wine's mount manager first starts for the tests (it reads
# them only when it starts).
KOA_WINDOWS_BIN_DIR="$KOA_ROOT/build-windows/bin" build/bin/importer_tests \
    --gtest_filter='WineSerial.ThePrefixMapsItsComPortsToTheLinks' >/dev/null || true
# Whatever Wine still does to set the prefix up is over before the first
# test starts (a test's start must never wait for it).
timeout 120 wineserver -w || true
# The server's own reports (an object dump on a stray signal) stay out of
# the test log.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own background processes (services, devices, the desktop) start
# with the first program and stay with the server: started here, with no
# pipe of a test's to hold open, so that no test waits for them to end.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
# A process that Wine fails to start under load (seen on a fresh prefix:
# the test fails in 0.01 s without a line of its own) gets one more run;
# a test that fails twice fails the step.
ctest --preset windows -j "$(nproc)" --repeat until-pass:2 || status=1
# End to end: the .exe files under Wine, driven from this host's tests (in
# tmux, and judged against this host's programs: tests named Wine*).
KOA_WINDOWS_BIN_DIR="$KOA_ROOT/build-windows/bin" ctest --preset ci -R '^Wine' -j "$(nproc)" --repeat until-pass:2 || status=1
bash scripts/check_windows_zip.sh || status=1
exit "$status"
