#!/usr/bin/env bash
# Installs the real Russian texts the morphology benchmarks read: the GIMP user manual in Russian
# (HTML pages under /usr/share/gimp/2.0/help/ru) and the Russian fortune files (plain UTF-8 text
# under /usr/share/games/fortunes/ru). Prints the manual's folder.
set -euo pipefail
source "$(dirname "$0")/packages.sh"
ensure_packages gimp-help-ru fortunes-ru
echo /usr/share/gimp/2.0/help/ru
