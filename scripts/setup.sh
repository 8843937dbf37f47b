#!/usr/bin/env bash
# Installs every Debian package the reader, its tools and its tests need. Quiet and quick when
# everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev
  libhunspell-dev hunspell-ru
  libcurl4-openssl-dev liblhasa-dev jlha-utils
  libsqlite3-dev libcpp-httplib-dev libssl-dev libpq-dev postgresql
  fonts-liberation2 fontconfig
  xvfb xauth
  desktop-file-utils
  clang libclang-rt-14-dev
)
# The export's word processor, without its windows (the tests convert only). A machine that has
# LibreOffice already keeps it: the window-less build would replace the full one.
command -v soffice >/dev/null || packages+=(libreoffice-writer-nogui)

# One dpkg-query for all: a package it does not list as installed is missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null \
  | awk '$4 == "installed" { sub(/:.*/, "", $1); print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
