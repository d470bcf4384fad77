#!/usr/bin/env bash
# Builds the Debian package from the release build (cpack -G DEB) and checks
# it as a user would meet it:
#   - its name, fields and Depends;
#   - the files it holds (dpkg-deb -c): exactly the programs, their man pages,
#     their bash completion and the documents, owned by root, the programs
#     stripped;
#   - who made it: the maintainer and the copyright are the KOA tools
#     developers';
#   - extracted (dpkg-deb -x) into a scratch folder, every program answers
#     --version from there (with the same copyright), each completion file
#     registers its program's completion in bash, pelk's --help names the guide that the package
#     holds, and zol lists a sample volume in its default mode with COMSPEC
#     unset (so it must find the extracted koacmd beside itself);
#   - lintian reports no error.
#
#   bash scripts/check_package.sh          build the package, then check it
#   bash scripts/check_package.sh FILE.deb check a package made elsewhere
set -euo pipefail
given=
[ $# -ge 1 ] && given=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"

programs=(zol grenlo pelk koacmd amigasend)
problems=0
fail() {
    echo "check_package: $*" >&2
    problems=$((problems + 1))
}

if [ -n "$given" ]; then
    deb=$given
else
    koa_build release
    out=$KOA_ROOT/build-release/package
    rm -rf "$out"
    (cd "$KOA_ROOT/build-release" && cpack -G DEB -B "$out" > "$out.log" 2>&1) || {
        cat "$out.log" >&2
        echo "check_package: cpack failed" >&2
        exit 1
    }
    debs=("$out"/*.deb)
    [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "check_package: cpack made no single .deb in $out" >&2; exit 1; }
    deb=${debs[0]}
fi
echo "Checking $deb"

# Name and fields.
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
upstream=${version%-*}
[ "$(dpkg-deb -f "$deb" Package)" = koa-tools ] || fail "the package is not named koa-tools"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "architecture $arch, not this machine's"
[ "$(basename "$deb")" = "koa-tools_${version}_${arch}.deb" ] || fail "file name $(basename "$deb"), not koa-tools_${version}_${arch}.deb"
grep -Eq "^project\(koa_tools VERSION ${upstream//./\\.} " CMakeLists.txt || fail "version $upstream is not the project's version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" =~ (^|, )libc6\ \(\>=\ [0-9] ]] || fail "Depends ($depends) does not name libc6 with a version (dpkg-shlibdeps)"
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "the Description has no long text"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ "$maintainer" == "the KOA tools developers <"*">" ]] || fail "the maintainer is \"$maintainer\", not the KOA tools developers"

# The files it holds: exactly these, owned by root.
expected=$(
    for p in "${programs[@]}"; do
        echo "./usr/bin/$p"
        echo "./usr/share/man/man1/$p.1.gz"
        echo "./usr/share/bash-completion/completions/$p"
    done
    for d in README.md PELK.DOC copyright changelog.Debian.gz; do
        echo "./usr/share/doc/koa-tools/$d"
    done
    echo "./usr/share/lintian/overrides/koa-tools"
)
listing=$(dpkg-deb -c "$deb")
held=$(awk '$1 !~ /^d/ {print $6}' <<< "$listing")
if [ "$(sort <<< "$held")" != "$(sort <<< "$expected")" ]; then
    fail "the package does not hold exactly the expected files:"
    { diff <(sort <<< "$expected") <(sort <<< "$held") || true; } | sed -n 's/^</  missing:/p; s/^>/  unexpected:/p' >&2
fi
awk '$2 != "root/root" {print "  not owned by root: " $6}' <<< "$listing" | grep . >&2 && fail "files not owned by root"
for p in "${programs[@]}"; do
    grep -Eq "^-rwxr-xr-x .* \./usr/bin/$p$" <<< "$listing" || fail "usr/bin/$p is not an executable file of mode 755"
done

# Extracted: the programs run from there.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree/root"
bin=$tree/root/usr/bin
for p in "${programs[@]}"; do
    [ -x "$bin/$p" ] || continue
    first=$("$bin/$p" --version < /dev/null 2>&1 | head -n 1) || true
    [ "$first" = "$p (KOA tools) $upstream" ] || fail "$p --version says \"$first\", not \"$p (KOA tools) $upstream\""
    second=$("$bin/$p" --version < /dev/null 2>&1 | sed -n 2p) || true
    [ "$second" = "Copyright (C) the KOA tools developers" ] || fail "$p --version's copyright says \"$second\""
    completion=$tree/root/usr/share/bash-completion/completions/$p
    registered=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' bash "$completion" "$p" 2>&1) || true
    [[ "$registered" == "complete -F "*" $p" ]] || fail "usr/share/bash-completion/completions/$p registers no completion for $p: $registered"
    file -b "$bin/$p" | grep -q ", stripped" || fail "usr/bin/$p is not stripped"
    page=$(zcat "$tree/root/usr/share/man/man1/$p.1.gz" 2>/dev/null) || true
    grep -q "^\.\(TH\|Dt\) " <<< "$page" || fail "usr/share/man/man1/$p.1.gz is not a man page"
done
copyright=$tree/root/usr/share/doc/koa-tools/copyright
grep -q "^Copyright: .* the KOA tools developers$" "$copyright" || fail "the copyright file does not name the KOA tools developers"
! grep -qi "ZOL developers" "$copyright" || fail "the copyright file still names the ZOL developers"
guide=$("$bin/pelk" --help 2>/dev/null | sed -n 's/.*guide: \(.*PELK\.DOC\)$/\1/p') || true
[ "$guide" = "$tree/root/usr/share/doc/koa-tools/PELK.DOC" ] || fail "pelk --help names the guide as \"$guide\", not the installed PELK.DOC"

# zol's default mode with COMSPEC unset runs the koacmd beside it. A sample
# volume: two entries with Amiga names, one of them with a German umlaut
# (ISO 8859-1 in the index), and a folder.
vol=$tree/SAMPLE
mkdir -p "$vol/SOUNDS"
printf 'x%.0s' $(seq 1234) > "$vol/LETTER01.TXT"
{
    printf '\x02\x00'
    printf '\x0c\x00LETTER01.TXT\x13\x00Brief an J\xfcrgen.txt\x00\x00\x00\x00'
    printf '\x06\x00SOUNDS\x06\x00Kl\xe4nge\x00\x00\x00\x00'
} > "$vol/#KOA.VFS"
if zol_output=$(cd "$tree" && env -u COMSPEC -u TEMP TMPDIR="$tree" PATH=/usr/bin:/bin NO_COLOR=1 \
        "$bin/zol" "$vol" < /dev/null 2>&1); then
    zol_problems=$problems
    grep -Eq "^LETTER01 TXT +1,234 .* Brief an Jürgen\.txt$" <<< "$zol_output" \
        || fail "zol's default listing lacks the line of LETTER01.TXT with its Amiga name"
    grep -Eq "^SOUNDS +<DIR> .* Klänge$" <<< "$zol_output" \
        || fail "zol's default listing lacks the folder SOUNDS with its Amiga name"
    grep -q "^ Directory of " <<< "$zol_output" || fail "zol's default listing lacks DIR's header"
    [ $problems -eq "$zol_problems" ] || sed 's/^/  zol: /' <<< "$zol_output" >&2
else
    fail "zol $vol ended with an error:"
    sed 's/^/  zol: /' <<< "$zol_output" >&2
fi
[ "$(find "$tree" -maxdepth 1 -type f | wc -l)" -eq 0 ] || fail "zol left a temporary file in $tree"

# lintian: no error (its warnings are shown; they do not fail the check).
lintian_status=0
lintian_output=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
{ grep -v "^running with root privileges" <<< "$lintian_output" || true; } | sed 's/^/  lintian: /'
[ "$lintian_status" -eq 0 ] || fail "lintian reports an error (exit status $lintian_status)"

if [ $problems -eq 0 ]; then
    echo "The package $(basename "$deb") is as it should be."
else
    echo "The package $(basename "$deb") has $problems problem(s)." >&2
    exit 1
fi
