#!/usr/bin/env bash
# Makes the Windows release zip from the windows build (cpack -G ZIP) and
# checks it as a user would get it: exactly the programs, PELK.DOC and
# README.txt in one folder; both documents with CR LF line ends; each .exe
# importing only Windows' own DLLs; and, unpacked elsewhere, each program
# answering --version under Wine (and --help naming no man page), pelk --help
# naming the PELK.DOC beside it and Windows' COM1 and COM2. Expects
# WINEPREFIX (scripts/windows_tests.sh sets it up).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-windows"
version=$(sed -n 's/^project(koa_tools VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="koa-tools-$version-win64"
status=0
fail() { echo "check_windows_zip: $*" >&2; status=1; }

(cd "$build" && rm -f "$name.zip" && cpack -G ZIP >/dev/null)
[ -f "$build/$name.zip" ] || { fail "no $name.zip"; exit 1; }

listed=$(unzip -Z1 "$build/$name.zip" | sort | tr '\n' ' ')
expected=$(printf '%s\n' PELK.DOC README.txt grenlo.exe koacmd.exe pelk.exe zol.exe | sed "s|^|$name/|" | sort | tr '\n' ' ')
[ "$listed" = "$expected" ] || fail "the zip holds [$listed], not [$expected]"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$build/$name.zip" -d "$scratch"
folder="$scratch/$name"
for doc in PELK.DOC README.txt; do
    lines=$(wc -l < "$folder/$doc")
    crlf=$(grep -c $'\r$' "$folder/$doc" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$doc: $crlf of $lines lines end in CR LF"
done
for exe in "$folder"/*.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    for dll in $imports; do
        case "$dll" in
            kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ws2_32.dll|shell32.dll) ;;
            *) fail "$(basename "$exe") imports $dll, which Windows does not have" ;;
        esac
    done
    program=$(basename "$exe" .exe)
    answer=$(cd "$scratch" && wine "$exe" --version 2>/dev/null | tr -d '\r' | head -1)
    [ "$answer" = "$program (KOA tools) $version" ] || fail "$program --version says '$answer'"
done
help=$(cd "$scratch" && wine "$folder/pelk.exe" --help 2>/dev/null | tr -d '\r')
guide=$(sed -n "s/^The user's guide: //p" <<<"$help")
[ -n "$guide" ] && [ "$(winepath -u "$guide" 2>/dev/null)" = "$folder/PELK.DOC" ] ||
    fail "pelk --help names the guide '$guide', not the PELK.DOC beside it"
grep -q '\\\\\.\\COM1 and \\\\\.\\COM2' <<<"$help" || fail "pelk --help does not name COM1 and COM2 as the default ports"
for exe in "$folder"/*.exe; do
    if (cd "$scratch" && wine "$exe" --help 2>/dev/null) | grep -q '(1)\.'; then
        fail "$(basename "$exe") --help names a man page, which the zip does not hold"
    fi
done

[ "$status" -eq 0 ] && echo "check_windows_zip: $name.zip holds what a Windows user needs"
exit "$status"
