#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, only when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6
  libturbojpeg0-dev libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  libexiv2-dev libimage-exiftool-perl libtiff-dev
  fonts-dejavu-core clang-format
  # the walkthrough test: the program under Xvfb with a window manager
  xvfb xauth openbox xdotool x11-utils imagemagick
)
for option in "$@"; do
  case "$option" in
    # The program's own display-mode switch and its sounds.
    --desktop) packages+=(x11-xserver-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good) ;;
    # bench/compare_compile.sh runs Hugin's nona and enblend beside our compile.
    --bench) packages+=(hugin-tools enblend time) ;;
    # tools/truth_cases: the scenes' sources (a landscape panorama and planet maps) and Hugin.
    --truth) packages+=(stellarium-data marble-data hugin-tools enblend time) ;;
    # ./fuzz: clang with libFuzzer and the sanitizers' run-time libraries.
    --fuzz) packages+=(clang libclang-rt-dev) ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
