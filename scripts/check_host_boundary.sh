#!/usr/bin/env bash
# The host boundary: no product or test file outside a backend folder
# includes a host's header or calls a host's function. POSIX and Linux
# headers and calls belong to the POSIX backend (platform/posix/) and the
# tests grouped as POSIX-only (tests/<area>/posix/, tests/support/posix/), and
# to tools/amigasend, a Linux-only test tool (a simulated Amiga on a
# pseudo-terminal) that no other host builds. Windows headers and calls
# belong to the Windows backend (platform/windows/) and the Windows-only
# tests (tests/<area>/windows/, tests/support/windows/). Any hit elsewhere,
# a backend's in the other's folder among them, fails.
#
# Usage: check_host_boundary.sh [source root]   (default: this repository)
set -uo pipefail
root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}
cd "$root" || exit 2

headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|termios\.h|poll\.h|pty\.h|dirent\.h|pwd\.h|grp\.h|spawn\.h|signal\.h|pthread\.h|dlfcn\.h|libgen\.h|linux/[^>]*|ext/[^>]*)>'
# POSIX functions, called bare or as ::name( (not a member, not std::).
functions='access|chdir|chmod|chown|clock_gettime|close|closedir|dup|dup2|execl|execlp|execv|execve|execvp|fchmod|fchown|fcntl|fdatasync|fdopendir|flock|fork|fstat|fstatat|fsync|ftruncate|getcwd|geteuid|getpid|getppid|getrlimit|getuid|gmtime_r|ioctl|isatty|kill|killpg|localtime_r|lstat|mkdir|mkdtemp|mkfifo|mkstemp|mmap|munmap|nanosleep|open|openat|openpty|opendir|pipe|pipe2|poll|posix_spawn|posix_spawnp|ppoll|pread|pwrite|read|readdir|readlink|realpath|rename|renameat|rmdir|select|setenv|setrlimit|setsid|sigaction|sigprocmask|socket|stat|statvfs|symlink|tcflush|tcgetattr|tcsetattr|unlink|unlinkat|unsetenv|usleep|vfork|waitpid|write|_exit'
calls="(^|[^[:alnum:]_.>:])(::)?($functions)[[:space:]]*[(]"

windows_headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(windows\.h|winbase\.h|winnt\.h|winuser\.h|wincon\.h|winsock2?\.h|ws2tcpip\.h|io\.h|direct\.h|process\.h|conio\.h|shlobj\.h|shellapi\.h|tlhelp32\.h|psapi\.h)>'
# Windows API calls: the wide-text calls (a name ending in W) and those
# without a text form that no portable code would name so.
windows_functions='[A-Z][[:alnum:]]*[a-z]W|GetLastError|SetLastError|WaitForSingleObject|WaitForMultipleObjects|GetStdHandle|SetStdHandle|GetConsoleMode|SetConsoleMode|SetConsoleCtrlHandler|GetFileType|DeviceIoControl|GetCommState|SetCommState|ClearCommError|SetCommTimeouts|GetOverlappedResult|CancelIoEx|CreateEvent|SetEvent|ResetEvent|LocalFree|HeapAlloc|VirtualAlloc|VirtualFree'
windows_calls="(^|[^[:alnum:]_.>:])(::)?($windows_functions)[[:space:]]*[(]"

# Which host a file may use: posix, windows or neither.
host_of() {
    case "$1" in
        platform/posix/*|tests/*/posix/*|tools/amigasend/*) echo posix ;;
        platform/windows/*|tests/*/windows/*) echo windows ;;
        *) echo none ;;
    esac
}

status=0
# One pass over every file: a header line, or a call outside a comment.
while IFS= read -r hit; do
    host=${hit%%:*}
    hit=${hit#*:}
    file=${hit%%:*}
    file=${file#./}
    [ "$(host_of "$file")" = "$host" ] && continue
    status=1
    echo "${file}:${hit#*:} (${host})"
done < <(find . \( -path ./build\* -o -path ./.git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' -o -name '*.in' \) -print0 | sort -z |
    xargs -0 -r awk -v headers="$headers" -v calls="$calls" -v wheaders="$windows_headers" -v wcalls="$windows_calls" '
        $0 ~ headers { print "posix:" FILENAME ":" FNR ":" $0; next }
        $0 ~ wheaders { print "windows:" FILENAME ":" FNR ":" $0; next }
        { code = $0; gsub(/"([^"\\]|\\.)*"/, "\"\"", code); sub(/\/\/.*$/, "", code) }
        code ~ /^[[:space:]]*\*/ { next }
        code ~ calls { print "posix:" FILENAME ":" FNR ":" $0; next }
        code ~ wcalls { print "windows:" FILENAME ":" FNR ":" $0 }')

if [ "$status" -ne 0 ]; then
    echo "check_host_boundary: a host's headers or calls outside its backend (see above)" >&2
else
    echo "check_host_boundary: each host's headers and calls only in its backend"
fi
exit "$status"
