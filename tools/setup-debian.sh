#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need (only those missing).
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libfreetype-dev libfontconfig-dev fonts-wine fonts-dejavu-core
  libsdl2-dev zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev libpixman-1-dev
  fonts-material-design-icons-iconfont
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
