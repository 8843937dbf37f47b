#!/usr/bin/env bash
# The styled-page benchmark and the look check on the GIMP book (scripts/corpus.sh OUT).
#   bench/app/styled_pages.sh OUT [BUILD]         figures, with dillo and netsurf beside the reader
#   bench/app/styled_pages.sh OUT [BUILD] --look  reader and Chromium screenshots of 20 pages, side
#                                                 by side in BUILD/look/*.png
# The browsers (Debian's dillo, netsurf-gtk, chromium) are installed here when missing, for the
# benchmark only. Without a display a virtual one (Xvfb) is started for the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(realpath "${1:?usage: bench/app/styled_pages.sh OUT [BUILD] [--look]}")
build=${2:-build/bench}
mode=${3:-}
[[ ${2:-} == --look ]] && { build=build/bench; mode=--look; }
bench=$build/bench/app/styled_pages_bench
[[ -x $bench ]] || { echo "styled_pages.sh: build styled_pages_bench in $build first" >&2; exit 1; }
[[ -f $out/book/ebook.ini ]] || { echo "styled_pages.sh: no book in $out (scripts/corpus.sh $out)" >&2; exit 1; }

need=()
for pair in dillo:dillo netsurf-gtk:netsurf-gtk chromium:chromium Xvfb:xvfb convert:imagemagick; do
  command -v "${pair%%:*}" >/dev/null || need+=("${pair#*:}")
done
if ((${#need[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
if [[ -z ${DISPLAY:-} ]]; then
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$n"
    sleep 1
    break
  done
fi

if [[ $mode != --look ]]; then
  "$bench" "$out"
  exit 0
fi

# The look: the same pages in the reader's view and in Chromium, at the same size.
look=$(realpath -m "$build/look")
rm -rf "$look"
mkdir -p "$look"
"$bench" "$out" --shots "$look"
profile=$(mktemp -d)
for shot in "$look"/*.reader.png; do
  name=$(basename "$shot" .reader.png)
  read -r width height < "$look/$name.size"
  chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$profile" \
    --hide-scrollbars --window-size="$width,$height" --screenshot="$look/$name.chromium.png" \
    "file://$out/source/ru/$name" >/dev/null 2>&1 || true
  convert "$shot" "$look/$name.chromium.png" +append "$look/$name.png" 2>/dev/null || true
done
rm -rf "$profile"
echo "side by side (reader left, Chromium right): $look/*.png"
