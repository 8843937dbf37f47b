#!/usr/bin/env bash
# Installs the real Russian texts the morphology benchmarks read: the GIMP user manual in Russian
# (HTML pages under /usr/share/gimp/2.0/help/ru) and the Russian fortune files (plain UTF-8 text
# under /usr/share/games/fortunes/ru). Prints the manual's folder.
set -euo pipefail
missing=()
for pkg in gimp-help-ru fortunes-ru; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo /usr/share/gimp/2.0/help/ru
