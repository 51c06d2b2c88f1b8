#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Idempotent: a second run installs nothing and prints nothing but its summary.
set -euo pipefail

# One package a line; a new dependency is one more line here.
packages=(
  cmake
  ninja-build
  g++
  clang
  clang-format
  lld
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libicu-dev
  libplist-dev
  nlohmann-json3-dev
  libcairo2-dev
  libpango1.0-dev
  fonts-roboto
  libpng-dev
  zlib1g-dev
  libjpeg-dev
  libcurl4-openssl-dev
  libcpp-httplib-dev
  libssl-dev
  libsqlite3-dev
  openssl
  libclang-rt-dev
  libpugixml-dev
  fonts-ocr-b
  libzxing-dev
  libtesseract-dev
  libleptonica-dev
  tesseract-ocr-eng
  tesseract-ocr-vie
  libsdl2-dev
  iso-codes
  python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
