#!/usr/bin/env bash
# Installs the Debian 12 packages KelmView needs to build, test and run.
# Does nothing (and downloads nothing) when every package is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev python3 python3-pyftpdlib
  qt6-base-dev qt6-image-formats-plugins libgl-dev fonts-dejavu-core
  breeze-icon-theme libqt6svg6 qt6-multimedia-dev
  libmagick++-dev libjpeg62-turbo-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  # libjpeg-turbo and the photographs the codec benchmark compares on
  libturbojpeg0-dev mate-backgrounds
  # the PDF reader of the printing tests
  poppler-utils
  # the house style's format check and the core's static checks
  clang-format clang-tidy
  # clang and its sanitizer run-times: the ThreadSanitizer build
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=60 install -y --no-install-recommends "${missing[@]}"
