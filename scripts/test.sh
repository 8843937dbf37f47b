#!/usr/bin/env bash
# Sets everything up, builds everything with the sanitizers and runs every test, then a few
# seconds of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh test
(cd build/test && ctest --output-on-failure -j2 "$@")
scripts/fuzz.sh smoke 5
