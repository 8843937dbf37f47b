# Shared pieces of the shop benchmark scripts (sourced): the built programs, Debian packages
# they need, free loopback ports, a throw-away PostgreSQL server, and waiting for a server.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${BUILD:-$root/build/release}

# Installs the Debian packages named when their commands are missing.
need_packages() {
  local missing=()
  for need in "$@"; do
    command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
  done
  ((${#missing[@]})) || return 0
  echo "installing ${missing[*]}" >&2
  local sudo=
  ((EUID == 0)) || sudo=sudo
  $sudo apt-get install -y -q "${missing[@]}" >/dev/null
}

# The release shopd (built here when missing), or $SHOPD as given.
shopd_program() {
  if [[ -n ${SHOPD:-} ]]; then echo "$SHOPD"; return; fi
  if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEBOOK_TESTS=OFF \
      >/dev/null
  fi
  cmake --build "$build" --target shopd bookmake -- -j2 >&2
  echo "$build/tools/shopd/shopd"
}

# The demo's book builder, when $SHOPD names a program away from its build tree.
seed_args=()
[[ -z ${BOOKMAKE:-} ]] || seed_args=(--bookmake "$BOOKMAKE")

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Waits until a line of FILE says where the program listens; prints the port.
wait_listening() {
  local file=$1 pid=$2
  for _ in $(seq 1 1800); do
    local port
    port=$({ grep -o 'listening on http://127.0.0.1:[0-9]*' "$file" 2>/dev/null || true; } |
      head -1 | sed 's/.*://')
    if [[ -n $port ]]; then echo "$port"; return 0; fi
    kill -0 "$pid" 2>/dev/null || { echo "server ended: $(cat "$file")" >&2; return 1; }
    sleep 0.1
  done
  echo "server did not start" >&2
  return 1
}

# Starts a PostgreSQL server in folder $1 on a free port (as the postgres user when root) and
# creates the database "shop"; sets PG_CONNINFO and PG_FOLDER.
start_postgres() {
  local folder=$1 bin
  bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  [[ -x $bin/initdb ]] || { echo "PostgreSQL server not installed" >&2; return 1; }
  local as=()
  if ((EUID == 0)); then as=(runuser -u postgres --); fi
  mkdir -p "$folder"
  ((EUID == 0)) && chown postgres "$folder" && chmod 755 "$(dirname "$folder")"
  local port
  port=$(free_port)
  "${as[@]}" "$bin/initdb" -D "$folder/data" -A trust -U postgres -E UTF8 >/dev/null
  "${as[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/log" -w \
    -o "-p $port -k $folder -c listen_addresses=127.0.0.1 -c max_connections=400" \
    start >/dev/null
  "${as[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U postgres shop
  PG_FOLDER=$folder
  PG_BIN=$bin
  PG_CONNINFO="host=127.0.0.1 port=$port dbname=shop user=postgres"
}

stop_postgres() {
  [[ -n ${PG_FOLDER:-} ]] || return 0
  local as=()
  if ((EUID == 0)); then as=(runuser -u postgres --); fi
  "${as[@]}" "$PG_BIN/pg_ctl" -D "$PG_FOLDER/data" -m fast stop >/dev/null 2>&1 || true
  PG_FOLDER=
}

# The shop encoding of a Windows-1251 text given in UTF-8.
shop_encode() {
  printf '%s' "$1" | iconv -f UTF-8 -t CP1251 | python3 -c '
import sys
out = ""
for b in sys.stdin.buffer.read():
    c = chr(b)
    out += c if c.isascii() and c.isalnum() else ("+" if c == " " else "%%%02x" % b)
print(out)'
}
