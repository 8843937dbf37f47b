#!/usr/bin/env bash
# The libFuzzer targets of tests/fuzz, built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz.
# Usage: scripts/fuzz.sh build
#        scripts/fuzz.sh smoke [SECONDS]      every target for a few seconds (default 5) on its seeds
#        scripts/fuzz.sh run TARGET SECONDS   one target for longer; its corpus grows in build/fuzz/corpus
#        scripts/fuzz.sh seeds                remake tests/fuzz/seeds from the sample books
# Targets: contents ini registry postings highlight.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(contents ini registry postings highlight)
dir=build/fuzz
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
# The INI and registry targets write a file per input: on tmpfs its flushes cost nothing.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; else export TMPDIR=${TMPDIR:-/tmp}; fi

build() {
  if [[ ! -f $dir/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DEBOOK_TESTS=OFF -DEBOOK_FUZZ=ON \
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  fi
  cmake --build "$dir" --target "${targets[@]/#/fuzz_}" -- --quiet
}

# Runs one target for $2 seconds on the corpus folder $3 (its seeds copied in); prints its
# executions.
run() {
  local target=$1 seconds=$2 work=$3 log=$3.log
  mkdir -p "$work"
  cp -n tests/fuzz/seeds/"$target"/* "$work"/ 2>/dev/null || true
  if ! "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$dir/$target-" "$work" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz_$target: failure, input saved as $dir/$target-*" >&2
    return 1
  fi
  awk -v t="$target" '/stat::number_of_executed_units/ { e = $2 } /stat::average_exec_per_sec/ { r = $2 }
    END { printf "fuzz_%s: %d executions in '"$seconds"' s (%d/s)\n", t, e, r }' "$log"
}

seeds() {
  local bookmake=build/test/tools/bookmake/bookmake tmp
  [[ -x $bookmake ]] || { echo "fuzz.sh seeds: build the tests first (scripts/build.sh test)" >&2; exit 1; }
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  EBOOK_REGISTRY_DIR=$tmp/reg "$bookmake" install samples/book "$tmp/single" >/dev/null 2>&1
  EBOOK_REGISTRY_DIR=$tmp/reg "$bookmake" install samples/pagefile "$tmp/pages" >/dev/null 2>&1
  # Made aside and put in place at the end: a step that fails leaves the committed seeds alone.
  local s=$tmp/seeds
  mkdir -p "$s"/{contents,ini,registry,postings,highlight}
  { printf S; cat "$tmp/single/base/contents.txt"; printf '\0'; cat "$tmp/single/base/offset1.txt"
    printf '\0%s\0' '3#x'; head -c 4000 "$tmp/single/1.htm"; } >"$s/contents/single-store"
  { printf P; cat "$tmp/pages/base/contents.txt"; printf '\0'; cat "$tmp/pages/base/Page.txt"
    printf '\0%s\0' 'spring/sky.htm#leo'; } >"$s/contents/page-file"
  for b in single pages; do
    { cat "$tmp/$b/ebook.ini"; printf '\0Description\0RegKey\0x'; } >"$s/ini/$b"
  done
  { cat "$tmp/reg/machine.reg"; printf '\0SOFTWARE\\talmaran\\talmaran_guide\0BasePath\0c:\\book\\'; } \
    >"$s/registry/machine"
  # Posting blocks: the term table holds key, offset and length of each block, 4 bytes each.
  python3 - "$tmp" "$s/postings" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
for book in ("single", "pages"):
    table = open(f"{tmp}/{book}/base/index.dat", "rb").read()
    blocks = open(f"{tmp}/{book}/base/index.ind", "rb").read()
    terms = [struct.unpack_from("<iii", table, i) for i in range(0, len(table) - 11, 12)]
    # The longest blocks: the most documents and positions.
    for n, (key, offset, length) in enumerate(sorted(terms, key=lambda t: -t[2])[:12]):
        open(f"{out}/{book}-{n}", "wb").write(blocks[offset:offset + length])
PY
  { printf 'ЗВЕЗДА\n--' | iconv -f utf-8 -t cp1251; printf '\0\001\002\004\0'; head -c 6000 "$tmp/single/1.htm"
  } >"$s/highlight/single-store"
  { printf 'ЛЕТНИЙ ТРЕУГОЛЬНИК' | iconv -f utf-8 -t cp1251; printf '\0\004\0'
    cat "$tmp/pages/out/tree/summer/triangle.htm"; } >"$s/highlight/page-file"
  rm -rf tests/fuzz/seeds
  mv "$s" tests/fuzz/seeds
  ls tests/fuzz/seeds/* | wc -l
}

case "${1:-}" in
  build) build ;;
  smoke)
    # From the seeds alone each time, so that a smoke run is the same on every machine.
    build
    rm -rf "$dir/smoke"
    for t in "${targets[@]}"; do run "$t" "${2:-5}" "$dir/smoke/$t"; done ;;
  run) build; run "${2:?target}" "${3:?seconds}" "$dir/corpus/${2}" ;;
  seeds) seeds ;;
  *) sed -n '2,9p' "$0" >&2; exit 2 ;;
esac
