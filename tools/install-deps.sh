#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: does nothing when
# everything is already there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libgl-dev libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libhwy-dev # the vector library the engine's per-lane work is written with (headers only)
    xvfb xauth debian-archive-keyring
    libxml2-utils # reads the render tool's SVG plots in its test
    # Packages: icons drawn from the mascot's SVG, and the checks on the .deb and desktop entry.
    librsvg2-bin lintian desktop-file-utils
    x11-utils # xwininfo: the standalone application's window in its test
    jackd2 # a JACK server with its dummy back end and example clients, for the standalone's test
    # LV2: the reference tools and host library that read and run the plug-in in its tests.
    lilv-utils lv2-dev sordi liblilv-dev
    # Stand-ins for the window's Windows typefaces, compiled in (see cmake/Fonts.cmake).
    fonts-opendin fonts-inconsolata fonts-open-sans
    # The formatting check against the root .clang-format, which is written for this version.
    clang-format-14
    # The sanitizer and fuzzing stages: clang 22 (bookworm-security) brings RealtimeSanitizer.
    clang-22 libclang-rt-22-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
