#!/usr/bin/env bash
# The main job: installs what is missing, builds, and shows the programs at
# work in a scratch folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$KOA_ROOT"
koa_build default
bin=$KOA_ROOT/build/bin

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "== grenlo df: a blank 880K floppy image"
"$bin/grenlo" df
echo "== grenlo hf 1000000: a blank hard-disk image, rounded up to 16K"
"$bin/grenlo" hf 1000000
ls -ls "$scratch"
echo "(the first column is the space each image takes on disk: they are sparse)"
