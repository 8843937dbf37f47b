#!/usr/bin/env bash
# Sets everything up, builds everything with the sanitizers, runs a few seconds of each fuzz
# target, then every test (the test runner's summary stays the last word).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh test
scripts/fuzz.sh smoke 5
cd build/test
ctest --output-on-failure -j2 "$@"
