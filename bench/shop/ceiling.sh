#!/usr/bin/env bash
# shopd near its HTTP ceiling: the ceiling server (bench/shop/ceiling_server.cpp: the same HTTP
# library, threads, keep-alive and TCP_NODELAY, answering each URL with shopd's own answer read
# beforehand) and shopd over the demo catalogue, measured in turn with wrk on the catalogue
# list, the filter, the rubric tree and a download chunk, on SQLite and on PostgreSQL.
# Prints requests per second, p99 latency and shopd's ratios to the ceiling (medians of the
# rounds). Goals: catalogue and filter >= 0.6 (SQLite) / 0.4 (PostgreSQL), chunk >= 0.9,
# p99 <= 3x the ceiling's.
# Usage: bench/shop/ceiling.sh [sqlite|postgres|both]
#   env: SHOPD (program to measure), SHOPD_BEFORE (another, measured beside it in the same
#        rounds: the figures before a change), BOOKMAKE (the demo's book builder), BUILD, DURATION (s per run, 10), ROUNDS (3),
#        CONNECTIONS (64), THREADS (server threads, 32)
set -euo pipefail
source "$(dirname "$0")/common.sh"
backends=${1:-both}
duration=${DURATION:-10}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-64}
threads=${THREADS:-32}

need_packages wrk:wrk c++:g++ iconv:libc-bin python3:python3
declare -A programs=([now]=$(shopd_program))
[[ -z ${SHOPD_BEFORE:-} ]] || programs[before]=$SHOPD_BEFORE
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  stop_postgres
  rm -rf "$work"
}
trap cleanup EXIT

c++ -O2 -std=c++17 "$root/bench/shop/ceiling_server.cpp" -o "$work/ceiling" \
  $(pkg-config --cflags --libs cpp-httplib) -lpthread

hv=$(shop_encode 'HAVING Count(Distribs.IDPROD)>0')
declare -A targets=(
  [catalogue]="/biblio/getdisks.php?dop=1&wh=$(shop_encode "\`kat_prod\`.\`IdProd\`=\`did\`AND \`IdKat\`='2'")&hv=$hv"
  [filter]="/biblio/getdisks.php?dop=0&wh=$(shop_encode "LOCATE('Н',UPPER(\`dname\`))")&hv=$hv"
  [rubrics]="/biblio/getrubs.php"
  [chunk]="/biblio/getdistr.php?id=10&len=32000&bs=32000"
)
order=(catalogue filter rubrics chunk)

# wrk's requests per second and p99 in milliseconds.
measure() {
  local out
  out=$(wrk -t2 -c"$connections" -d"${duration}s" --latency "$1")
  local rps p99
  rps=$(awk '/Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out")
  [[ -z $errors ]] || echo "  wrk: $errors" >&2
  echo "$rps $p99"
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

run_backend() {
  local name=$1; shift
  local folder=$work/$name
  mkdir -p "$folder"
  # Seed the demo catalogue, then serve it without the download guard (wrk checks no order)
  # and without the per-address limit (wrk's connections all come from one address).
  "${programs[now]}" --demo "$folder" "${seed_args[@]}" "$@" --port 0 --guard-downloads no \
    >"$folder/seed.log" 2>&1 &
  local seeder=$!
  wait_listening "$folder/seed.log" "$seeder" >/dev/null
  kill -9 "$seeder"; wait "$seeder" 2>/dev/null || true # seeded before it listened
  # Each program measured (SHOPD_BEFORE, when given, beside the current one) serves the store.
  local sports=() labels=()
  for label in "${!programs[@]}"; do
    "${programs[$label]}" --folder "$folder" "$@" --port 0 --threads "$threads" \
      --connections-per-client 0 >"$folder/shopd-$label.log" 2>&1 &
    local spid=$!
    pids+=("$spid")
    sports+=("$(wait_listening "$folder/shopd-$label.log" "$spid")")
    labels+=("$label")
  done
  # The ceiling answers every URL with shopd's own body.
  : >"$folder/map"
  for t in "${order[@]}"; do
    curl -sf "http://127.0.0.1:${sports[0]}${targets[$t]}" -o "$folder/$t.body"
    printf '%s\t%s\n' "${targets[$t]}" "$folder/$t.body" >>"$folder/map"
  done
  local cport
  cport=$(free_port)
  "$work/ceiling" "$cport" "$threads" "$folder/map" >"$folder/ceiling.log" 2>&1 &
  pids+=("$!")
  sleep 0.5
  echo "== $name: $connections connections, $threads server threads, ${duration} s per run, $rounds rounds"
  printf '%-10s %-7s %7s %10s %8s %10s %8s %6s %6s\n' target shopd bytes ceiling/s "p99 ms" \
    shopd/s "p99 ms" ratio "p99 x"
  for t in "${order[@]}"; do
    : >"$folder/$t.c"
    for label in "${labels[@]}"; do : >"$folder/$t.$label"; done
    for _ in $(seq 1 "$rounds"); do
      measure "http://127.0.0.1:$cport${targets[$t]}" >>"$folder/$t.c"
      for i in "${!labels[@]}"; do
        measure "http://127.0.0.1:${sports[$i]}${targets[$t]}" >>"$folder/$t.${labels[$i]}"
      done
    done
    local crps cp99 srps sp99
    crps=$(cut -d' ' -f1 "$folder/$t.c" | median); cp99=$(cut -d' ' -f2 "$folder/$t.c" | median)
    for label in "${labels[@]}"; do
      srps=$(cut -d' ' -f1 "$folder/$t.$label" | median)
      sp99=$(cut -d' ' -f2 "$folder/$t.$label" | median)
      printf '%-10s %-7s %7s %10.0f %8.2f %10.0f %8.2f %6.2f %6.2f\n' "$t" "$label" \
        "$(stat -c %s "$folder/$t.body")" "$crps" "$cp99" "$srps" "$sp99" \
        "$(awk "BEGIN {print $srps / $crps}")" "$(awk "BEGIN {print $sp99 / $cp99}")"
    done
  done
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ $backends == sqlite || $backends == both ]]; then
  run_backend sqlite
fi
if [[ $backends == postgres || $backends == both ]]; then
  start_postgres "$work/pg"
  run_backend postgres --pg "$PG_CONNINFO"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
