#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quillmoor need.
# Idempotent: when everything is present it changes nothing and asks no server.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config ccache dpkg-dev
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev
  zlib1g-dev liblzma-dev libmpg123-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  fonts-noto-core fonts-noto-mono
  xvfb openbox xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# npm, for the web player below (Debian's package; a Node.js installation may bring its own).
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The web player that lets the pages of a built web album play their movies in browsers
# without a Flash plug-in: the npm package @ruffle-rs/ruffle at a fixed version, installed
# into the build folder (BUILD, default build/). The build copies it beside the program as
# webplayer/. Albums are built without it when it is missing, so a failed download only
# warns.
webplayer_version="0.6.0"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
npm_dir="$build/npm"
installed="$npm_dir/node_modules/@ruffle-rs/ruffle/package.json"
if ! grep -q "\"version\": *\"$webplayer_version\"" "$installed" 2>/dev/null; then
  echo "deps: installing the web player @ruffle-rs/ruffle@$webplayer_version into $npm_dir"
  mkdir -p "$npm_dir"
  if ! npm install --prefix "$npm_dir" --no-save --no-audit --no-fund --ignore-scripts --fetch-retries 1 \
       "@ruffle-rs/ruffle@$webplayer_version" >/dev/null; then
    echo "deps: warning: the web player could not be installed; web albums will be built without it" >&2
  fi
fi
