#!/usr/bin/env bash
# Sets everything up, builds the reader and the sample book, installs the book and opens it.
# The demo e-library shop (shopd) runs on a free loopback port while the reader is open.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
out=build/release
if [[ -x $out/tools/bookmake/bookmake && -d samples/book ]]; then
  # The book goes where the reader starts: a "book" folder beside which it runs. Rebuilding
  # keeps the book's user folder (bookmarks, search history).
  "$out/tools/bookmake/bookmake" install samples/book "$out/sample/book" >/dev/null
  cp -n samples/program/* "$out/sample/book/" 2>/dev/null || true
  # The reader's guide, which the help commands and F1 open, beside the help file.
  if [[ -d samples/guide ]]; then
    "$out/tools/bookmake/bookmake" install samples/guide "$out/sample/book/guide" >/dev/null
  fi
fi
# The colour schemes (built with the reader) go to the scheme folder the reader looks in.
if compgen -G "$out/schemes/*.sch" >/dev/null; then
  mkdir -p "$out/sample/book/schema"
  cp "$out"/schemes/*.sch "$out/sample/book/schema/"
fi
mkdir -p "$out/sample"
cd "$out/sample"
# The reader in the desktop's menu, started here; quiet, and never a reason to stop.
bash ../../../scripts/desktop.sh ../src/app/ebook . || true
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} ]]; then
  echo "No display to open the reader on; on a machine without one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi

# The demo shop: seeded once into "shop", served on a port the system picks; the reader finds
# it through "shophosts.txt" in its working folder.
shopd=../tools/shopd/shopd
shop_pid=
if [[ -x $shopd && -d book ]]; then
  log=shop/shopd.log
  mkdir -p shop
  : >"$log"
  "$shopd" --demo shop --port 0 >"$log" 2>&1 &
  shop_pid=$!
  trap 'kill "$shop_pid" 2>/dev/null || true; wait "$shop_pid" 2>/dev/null || true' EXIT
  url=
  for _ in $(seq 1 600); do
    url=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$log" | head -n 1 || true)
    [[ -n $url ]] && break
    kill -0 "$shop_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ -n $url ]]; then
    printf 'shop = %s\ndownload = %s\ninfo = %s\n' "$url" "$url" "$url" >book/shophosts.txt
    echo "Demo shop at $url (its catalogue in $out/sample/shop)"
  else
    echo "The demo shop did not start; see $out/sample/$log" >&2
  fi
fi
../src/app/ebook "$@"
