#!/usr/bin/env bash
# scripts/desktop.sh: a valid entry that starts the program where asked, even from an awkward
# path; quiet; a second run changes nothing; no failure without desktop tools or a writable home.
set -uo pipefail
src=${1:?usage: desktop_test.sh SOURCE_DIR}
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prog="$t/my books/e\$book \"x\""
mkdir -p "$(dirname "$prog")" "$t/work"
printf '#!/bin/sh\n' > "$prog"
chmod +x "$prog"
entry=$t/share/applications/talmaran-ebook.desktop

out=$(XDG_DATA_HOME=$t/share bash "$src/scripts/desktop.sh" "$prog" "$t/work" 2>&1) ||
  fail "exit status $?"
[[ -z $out ]] || fail "not quiet: $out"
[[ -f $entry ]] || fail "no entry"
for icon in scalable/apps/talmaran-ebook.svg 128x128/apps/talmaran-ebook.png; do
  cmp -s "$t/share/icons/hicolor/$icon" "$src/data/desktop/${icon##*/}" || fail "icon $icon"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "invalid entry"
fi
grep -qx 'Exec="'"$t"'/my books/e\\\\$book \\\\"x\\\\""' "$entry" || fail "Exec: $(grep ^Exec "$entry")"
grep -qx "Path=$t/work" "$entry" || fail "Path: $(grep ^Path "$entry")"
grep -qx "Icon=talmaran-ebook" "$entry" || fail "Icon"

# Again: nothing written, nothing said.
touch -d '2000-01-01' "$entry"
out=$(XDG_DATA_HOME=$t/share bash "$src/scripts/desktop.sh" "$prog" "$t/work" 2>&1) ||
  fail "second run: exit status $?"
[[ -z $out ]] || fail "second run not quiet: $out"
[[ $(stat -c %Y "$entry") == $(date -d '2000-01-01' +%s) ]] || fail "second run rewrote the entry"

# Without the desktop's tools: only the basic commands on the path.
mkdir "$t/bin"
for c in bash cat cmp chmod mkdir mktemp mv rm dirname basename; do
  ln -s "$(command -v "$c")" "$t/bin/$c"
done
out=$(PATH=$t/bin XDG_DATA_HOME=$t/bare "$t/bin/bash" "$src/scripts/desktop.sh" "$prog" "$t/work" 2>&1) ||
  fail "without tools: exit status $?"
[[ -z $out && -f $t/bare/applications/talmaran-ebook.desktop ]] || fail "without tools: $out"

# A data folder that cannot be made (a file stands in its way): no failure, no noise.
touch "$t/file"
out=$(XDG_DATA_HOME=$t/file/share bash "$src/scripts/desktop.sh" "$prog" "$t/work" 2>&1) ||
  fail "unwritable: exit status $?"
[[ -z $out ]] || fail "unwritable not quiet: $out"
echo "desktop entry: ok"
