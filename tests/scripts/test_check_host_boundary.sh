#!/usr/bin/env bash
# The host boundary check judges a scratch copy of the tree: the copy passes
# as it is; a POSIX or Windows header or call planted in a product file or a
# portable test makes it fail, and so does one host's in the other's
# backend; the same in its own backend or host-only tests does not.
set -uo pipefail
source_root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# The copy holds what the check reads: the sources and the script.
copy_tree() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree"
    (cd "$source_root" && find . \( -path ./build\* -o -path ./.git \) -prune -o -type f \
        \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' -o -name '*.in' -o -path ./scripts/\* \) -print0 |
        tar --null -T - -cf -) | (cd "$scratch/tree" && tar -xf -)
}

expect() {  # expect <pass|fail> <what>
    local got=pass
    bash "$scratch/tree/scripts/check_host_boundary.sh" "$scratch/tree" > "$scratch/out" 2>&1 || got=fail
    if [ "$got" != "$1" ]; then
        echo "FAILED: $2: the check should $1 but did $got"
        cat "$scratch/out"
        failures=$((failures + 1))
    else
        echo "ok: $2"
    fi
}

plant() {  # plant <file> <line>
    mkdir -p "$(dirname "$scratch/tree/$1")"
    printf '%s\n' "$2" >> "$scratch/tree/$1"
}

copy_tree
expect pass "the tree as it is"

while IFS='|' read -r verdict file line; do
    copy_tree
    plant "$file" "$line"
    expect "$verdict" "$file gets '$line'"
done <<'CASES'
fail|viewer/planted.cpp|#include <unistd.h>
fail|viewer/zol_run.cpp|#include <sys/stat.h>
fail|importer/planted.h|#  include <termios.h>
fail|platform/planted.cpp|#include <linux/serial.h>
fail|platform/colours.cpp|#include <ext/stdio_filebuf.h>
fail|tools/koacmd/planted.cpp|#include <dirent.h>
fail|imagemaker/planted.cpp|#include <signal.h>
fail|cmake/planted.h.in|#include <poll.h>
fail|tests/platform/test_planted.cpp|#include <fcntl.h>
fail|viewer/planted.cpp|int f() { return ::isatty(1); }
fail|viewer/planted.cpp|void f(int fd) { close(fd); }
fail|platform/planted.cpp|void f(const char* p) { ::unlink(p); }
pass|platform/posix/planted.cpp|#include <unistd.h>
pass|tests/platform/posix/test_planted.cpp|#include <pty.h>
pass|tools/amigasend/planted.cpp|#include <termios.h>
fail|viewer/planted.cpp|#include <windows.h>
fail|platform/planted.h|#include <io.h>
fail|importer/planted.cpp|void f() { ::CreateFileW(nullptr, 0, 0, nullptr, 0, 0, nullptr); }
fail|imagemaker/planted.cpp|unsigned f() { return GetLastError(); }
fail|tests/viewer/test_planted.cpp|#include <conio.h>
fail|platform/posix/planted.cpp|#include <windows.h>
fail|platform/windows/planted.cpp|#include <unistd.h>
fail|tests/platform/posix/test_planted.cpp|void f() { ::WaitForSingleObject(nullptr, 0); }
pass|platform/windows/planted.cpp|#include <windows.h>
pass|platform/windows/planted.cpp|void f() { ::MoveFileExW(nullptr, nullptr, 0); }
pass|tests/platform/windows/test_planted.cpp|void f() { ::ReadConsoleInputW(nullptr, nullptr, 0, nullptr); }
pass|tests/support/windows/planted.cpp|#include <windows.h>
pass|viewer/planted.cpp|#include <csignal>
pass|viewer/planted.cpp|void f(std::ostream& out) { out.write("x", 1); file.close(); fs::rename(a, b); }
pass|viewer/planted.cpp|// the folder is read (readdir) and closed (::close(fd))
pass|viewer/planted.cpp|const char* kText = "is read (and written) \"then open (it)\"";
fail|viewer/planted.cpp|const char* kPath = "a/b"; int fd = ::open(kPath, 0);
fail|tests/viewer/test_planted.cpp|void f() { ::setenv("DOS_DRIVE_Q", "/tmp", 1); }
fail|tests/support/test_support.cpp|void f(int* fds) { ::pipe(fds); }
fail|tests/importer/test_settings.cpp|void f(const char* p) { ::mkfifo(p, 0600); }
pass|tests/support/posix/planted.cpp|#include <sys/wait.h>
CASES

[ "$failures" -eq 0 ]
