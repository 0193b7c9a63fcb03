#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, and the npm packages
# of web/ (the web viewer publish builds in, the browser driver of its test), only when missing.
set -euo pipefail
web="$(cd "$(dirname "$0")/../web" && pwd)"
packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6
  libturbojpeg0-dev libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  libexiv2-dev libimage-exiftool-perl libtiff-dev zlib1g-dev
  # the lens database: a shot's lens named in its EXIF gives the alignment its start
  liblensfun-dev liblensfun-data-v1
  fonts-dejavu-core clang-format
  # the walkthrough test: the program under Xvfb with a window manager
  xvfb xauth openbox xdotool x11-utils imagemagick
  # the browser test of a published folder (tests/web/)
  chromium
)
# Node.js and npm for web/, from Debian where the machine has none.
command -v npm >/dev/null || packages+=(nodejs npm)
for option in "$@"; do
  case "$option" in
    # The program's own display-mode switch and its sounds.
    --desktop) packages+=(x11-xserver-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good) ;;
    # bench/compare_compile.sh runs Hugin's nona and enblend beside our compile;
    # bench/compare_publish.sh the web viewer's own tile script (Python with Pillow) and nona.
    --bench) packages+=(hugin-tools enblend time python3 python3-pil python3-distutils) ;;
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
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The npm packages at the versions web/package-lock.json pins, without their install scripts;
# again only when the lock file changed since the last install.
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock.json"; then
  echo "Installing the npm packages of web/"
  (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  cp "$web/package-lock.json" "$web/node_modules/.installed-lock.json"
fi
