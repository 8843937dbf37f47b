#!/usr/bin/env bash
# Makes data/morph/frequency.txt, the lemma frequency list that orders a word's readings, from
# two Russian texts Debian ships (installed when missing): the manual pages of manpages-ru (each
# page's roff text as it is, comment lines dropped: the counter takes only Cyrillic words) and
# the fortune files of fortunes-ru (quotations and prose).
# Usage: bench/morph/frequency.sh [MORPH_QUALITY]   (default: the bench build's morph_quality)
set -euo pipefail
cd "$(dirname "$0")/../.."
quality=${1:-build/bench/bench/morph/morph_quality}
[[ -x $quality ]] || { echo "frequency.sh: no $quality (scripts/build.sh bench)" >&2; exit 1; }
source bench/morph/packages.sh
ensure_packages manpages-ru fortunes-ru
text=$(mktemp -d)
trap 'rm -rf "$text"' EXIT
dpkg -L manpages-ru | grep '/man/.*\.gz$' | while read -r page; do
  zcat "$page" | grep -v '^\.\\"' > "$text/$(basename "$page" .gz).txt"
done
dpkg -L fortunes-ru | grep '/fortunes/ru/' | while read -r file; do
  if [[ -f $file && $file != *.dat ]]; then cp "$file" "$text/fortune-$(basename "$file").txt"; fi
done
"$quality" --frequency "$text" > data/morph/frequency.txt.new
mv data/morph/frequency.txt.new data/morph/frequency.txt
wc -l data/morph/frequency.txt
