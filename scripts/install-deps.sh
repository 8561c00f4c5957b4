#!/usr/bin/env bash
# Installs the Debian packages that the build, the game and the tests need.
# Only what is missing is installed; nothing is printed when all is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev lld pkg-config ccache python3
  libsdl2-dev libsdl2-mixer-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk
  libpng-dev libjpeg-dev libtiff-dev librsvg2-dev zlib1g-dev libxml2-dev librapidxml-dev uthash-dev
  libssl-dev openssl libcurl4-openssl-dev uuid-dev liblua5.1-0-dev libtolua++5.1-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev rapidjson-dev libsqlite3-dev
  xvfb xauth imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
