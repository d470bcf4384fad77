#!/usr/bin/env bash
# The host boundary: no product or test file outside a POSIX backend folder
# includes a POSIX or Linux header or calls a POSIX function. The POSIX
# backend (platform/posix/) and the tests grouped as POSIX-only
# (tests/<area>/posix/, tests/support/posix/) may; so may tools/amigasend, a
# Linux-only test tool (a simulated Amiga on a pseudo-terminal) that no other
# host builds. Any hit elsewhere fails.
#
# Usage: check_host_boundary.sh [source root]   (default: this repository)
set -uo pipefail
root=${1:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"}
cd "$root" || exit 2

headers='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd\.h|fcntl\.h|sys/[^>]*|termios\.h|poll\.h|pty\.h|dirent\.h|pwd\.h|grp\.h|spawn\.h|signal\.h|pthread\.h|dlfcn\.h|libgen\.h|linux/[^>]*|ext/[^>]*)>'
# POSIX functions, called bare or as ::name( (not a member, not std::).
functions='access|chdir|chmod|chown|clock_gettime|close|closedir|dup|dup2|execl|execlp|execv|execve|execvp|fchmod|fchown|fcntl|fdatasync|fdopendir|flock|fork|fstat|fstatat|fsync|ftruncate|getcwd|geteuid|getpid|getppid|getrlimit|getuid|gmtime_r|ioctl|isatty|kill|killpg|localtime_r|lstat|mkdir|mkdtemp|mkfifo|mkstemp|mmap|munmap|nanosleep|open|openat|openpty|opendir|pipe|pipe2|poll|posix_spawn|posix_spawnp|ppoll|pread|pwrite|read|readdir|readlink|realpath|rename|renameat|rmdir|select|setenv|setrlimit|setsid|sigaction|sigprocmask|socket|stat|statvfs|symlink|tcflush|tcgetattr|tcsetattr|unlink|unlinkat|unsetenv|usleep|vfork|waitpid|write|_exit'
calls="(^|[^[:alnum:]_.>:])(::)?($functions)[[:space:]]*[(]"

allowed() {
    case "$1" in
        platform/posix/*|tests/*/posix/*|tools/amigasend/*) return 0 ;;
    esac
    return 1
}

status=0
# One pass over every file: a header line, or a call outside a comment.
while IFS= read -r hit; do
    file=${hit%%:*}
    file=${file#./}
    allowed "$file" && continue
    status=1
    echo "${file}:${hit#*:}"
done < <(find . \( -path ./build\* -o -path ./.git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' -o -name '*.in' \) -print0 | sort -z |
    xargs -0 -r awk -v headers="$headers" -v calls="$calls" '
        $0 ~ headers { print FILENAME ":" FNR ":" $0; next }
        { code = $0; gsub(/"([^"\\]|\\.)*"/, "\"\"", code); sub(/\/\/.*$/, "", code) }
        code ~ /^[[:space:]]*\*/ { next }
        code ~ calls { print FILENAME ":" FNR ":" $0 }')

if [ "$status" -ne 0 ]; then
    echo "check_host_boundary: POSIX outside the backend (see above)" >&2
else
    echo "check_host_boundary: no POSIX outside the backend"
fi
exit "$status"
