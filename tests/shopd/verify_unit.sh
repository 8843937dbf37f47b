#!/bin/sh
# Checks shopd's systemd unit: systemd-analyze verify on a copy that starts the built program.
# Any complaint fails the check. Usage: verify_unit.sh SYSTEMD_ANALYZE UNIT PROGRAM
set -eu
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed "s#^ExecStart=/usr/bin/shopd#ExecStart=$3#" "$2" >"$tmp/shopd.service"
out=$("$1" verify "$tmp/shopd.service" 2>&1) || { echo "$out"; exit 1; }
if [ -n "$out" ]; then echo "$out"; exit 1; fi
echo "shopd.service verified"
