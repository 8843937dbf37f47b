#!/usr/bin/env bash
# The shop past one machine, shown on this one: PostgreSQL, three shopd processes and haproxy
# on loopback; 200 readers register, order, pay and download different books in chunks
# (scaleout_clients.py), and one shopd is killed in the middle. Checks that every request not
# in flight on the killed process succeeded, that no order has two payments, that every
# download was counted once and that every archive arrived byte-identical; prints the
# throughput against the same run on one process.
# Usage: bench/shop/scaleout.sh   env: SHOPD, BOOKMAKE, BUILD, CLIENTS (200), THREADS (32 per process)
set -euo pipefail
source "$(dirname "$0")/common.sh"
clients=${CLIENTS:-200}
threads=${THREADS:-32}

need_packages haproxy:haproxy python3:python3 psql:postgresql-client
shopd=$(shopd_program)
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  stop_postgres
  rm -rf "$work"
}
trap cleanup EXIT

start_postgres "$work/pg"
# "host=... port=N dbname=..." -> N
pgport=$(sed 's/.*port=\([0-9]*\).*/\1/' <<<"$PG_CONNINFO")
sql() { psql -h 127.0.0.1 -p "$pgport" -U postgres -d shop -Atq -c "$1"; }

# The demo catalogue into PostgreSQL.
"$shopd" --demo "$work/seed" "${seed_args[@]}" --pg "$PG_CONNINFO" --port 0 >"$work/seed.log" 2>&1 &
seeder=$!
wait_listening "$work/seed.log" "$seeder" >/dev/null
kill -9 "$seeder"; wait "$seeder" 2>/dev/null || true # seeded before it listened
variants=$(sql "SELECT json_agg(json_build_array(variant_id, length(bytes)) ORDER BY variant_id) FROM archives")
echo "catalogue: $(sql 'SELECT count(*) FROM books') books, $(sql 'SELECT count(*) FROM variants') variants, archives $(sql "SELECT min(length(bytes)) || '..' || max(length(bytes)) FROM archives") bytes"

start_shopd() { # folder -> pid and port in $spid $sport
  mkdir -p "$1"
  "$shopd" --pg "$PG_CONNINFO" --folder "$1" --port 0 --threads "$threads" \
    --connections-per-client 0 --trust-forwarded-for yes --guard-downloads yes \
    >"$1/out.log" 2>&1 &
  spid=$!
  pids+=("$spid")
  sport=$(wait_listening "$1/out.log" "$spid")
}

start_haproxy() { # ports... -> $hport
  hport=$(free_port)
  {
    cat <<CFG
global
  maxconn 4096
  log stdout format raw local0
defaults
  mode http
  log global
  option httplog
  option forwardfor
  option redispatch 1
  retries 3
  timeout connect 2s
  timeout client 60s
  timeout server 60s
  timeout http-request 10s
  timeout check 5s
frontend shop
  bind 127.0.0.1:$hport
  default_backend shopd
backend shopd
  balance roundrobin
  option httpchk GET /health
CFG
    local n=0
    for p in "$@"; do
      n=$((n + 1))
      echo "  server s$n 127.0.0.1:$p check inter 500 fall 2 rise 1"
    done
  } >"$work/haproxy.cfg"
  haproxy -f "$work/haproxy.cfg" >"$work/haproxy.log" 2>&1 &
  hpid=$!
  pids+=("$hpid")
  for _ in $(seq 50); do
    curl -sf "http://127.0.0.1:$hport/health" >/dev/null && return 0
    sleep 0.1
  done
  echo "haproxy did not start: $(cat "$work/haproxy.log")" >&2
  return 1
}

# Runs the readers against $1 with tag $2; the result JSON in $work/$2.json.
drive() {
  python3 "$root/bench/shop/scaleout_clients.py" "$1" "$clients" "$variants" "$2" >"$work/$2.json"
}

report() { # tag label
  python3 - "$work/$1.json" "$2" <<'PY'
import json, sys
lines = open(sys.argv[1]).read().splitlines()
r = json.loads(lines[-1])
print("%s: %d readers, %d requests in %.1f s = %.0f requests/s, %d failed attempts, %d gave up"
      % (sys.argv[2], len(r["clients"]), r["requests"], r["seconds"], r["requests"] / r["seconds"],
         len(r["failures"]), len(r["errors"])))
PY
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# One process behind the same balancer: the measure the three are compared with.
start_shopd "$work/one"
one_pid=$spid
start_haproxy "$sport"
drive "http://127.0.0.1:$hport" one
report one "one shopd"
one_seconds=$(python3 -c "import json; print(json.loads(open('$work/one.json').read().splitlines()[-1])['seconds'])")
kill "$hpid" "$one_pid"; wait "$hpid" "$one_pid" 2>/dev/null || true

# Three processes; the second is killed when about half the single run's time has passed.
ports=()
three=()
for i in 1 2 3; do
  start_shopd "$work/s$i"
  ports+=("$sport")
  three+=("$spid")
done
start_haproxy "${ports[@]}"
drive "http://127.0.0.1:$hport" three &
driver=$!
sleep "$(python3 -c "print(max(1.0, $one_seconds / 2))")"
kill -9 "${three[1]}"
killed_at=$(date +%s.%N)
echo "killed shopd s2 (pid ${three[1]})"
wait "$driver"
report three "three shopd, one killed"
sleep 0.5

# The checks.
python3 - "$work/three.json" "$work/haproxy.log" "$variants" <<'PY' || exit 1
import json, re, sys
result = json.loads(open(sys.argv[1]).read().splitlines()[-1])
log = open(sys.argv[2]).read().splitlines()
# haproxy's log: requests that ended in an error, by server.
errors_by_server = {}
for line in log:
    m = re.search(r" shop shopd/(\S+) \S+ (\d{3}) .* (\S{4}) [\d+]+/[\d+]+/[\d+]+/[\d+]+/[\d+]+ ", line)
    if m and (m.group(2).startswith("5") or m.group(3)[0] != "-"):
        errors_by_server[m.group(1)] = errors_by_server.get(m.group(1), 0) + 1
failed = len(result["failures"])
on_killed = errors_by_server.get("s2", 0)
others = sum(n for s, n in errors_by_server.items() if s != "s2")
print("failed attempts seen by readers: %d; errors in the balancer's log: %s"
      % (failed, errors_by_server or "none"))
ok = True
if others or failed > on_killed:
    print("FAIL: requests failed that were not in flight on the killed process")
    ok = False
if result["errors"]:
    print("FAIL: readers gave up: %s" % result["errors"][:5])
    ok = False
sys.exit(0 if ok else 1)
PY
payments=$(sql "SELECT count(*) FROM (SELECT order_id FROM payments GROUP BY order_id HAVING count(*) > 1) t")
orders=$(sql "SELECT count(*) FROM orders o JOIN accounts a ON a.id = o.account_id WHERE a.email LIKE '%-three@bench'")
paid=$(sql "SELECT count(DISTINCT p.order_id) FROM payments p JOIN orders o ON o.id = p.order_id JOIN accounts a ON a.id = o.account_id WHERE a.email LIKE '%-three@bench'")
counted=$(sql "SELECT count(*) FROM (SELECT o.id FROM orders o JOIN accounts a ON a.id = o.account_id LEFT JOIN downloads d ON d.order_id = o.id WHERE a.email LIKE '%-three@bench' GROUP BY o.id HAVING count(d.id) <> 1) t")
echo "orders $orders, paid $paid, orders with two payments: $payments, orders whose download was not counted exactly once: $counted"
expected=$(sql "SELECT json_object_agg(variant_id, md5(bytes)) FROM archives")
python3 - "$work/three.json" "$expected" <<'PY' || exit 1
import json, sys
result = json.loads(open(sys.argv[1]).read().splitlines()[-1])
expected = json.loads(sys.argv[2])
bad = [c["client"] for c in result["clients"] if c.get("md5") != expected[str(c["variant"])]]
print("archives byte-identical: %d of %d" % (len(result["clients"]) - len(bad), len(result["clients"])))
sys.exit(1 if bad else 0)
PY
[[ $payments == 0 && $counted == 0 && $orders == "$clients" && $paid == "$clients" ]] || {
  echo "FAIL"; exit 1; }
python3 - "$work/one.json" "$work/three.json" <<'PY'
import json, sys
one, three = (json.loads(open(f).read().splitlines()[-1]) for f in sys.argv[1:3])
a, b = one["requests"] / one["seconds"], three["requests"] / three["seconds"]
print("throughput: three shopd (one killed) %.0f requests/s against one shopd %.0f requests/s = %.2f"
      % (b, a, b / a))
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "OK"
