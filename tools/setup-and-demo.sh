#!/usr/bin/env bash
# Installs what the build needs, fetches JUCE, builds the VST3, LV2 and CLAP plug-ins, the standalone
# application and the render tool (Release), installs the plug-ins into ~/.vst3, ~/.lv2 and ~/.clap, and renders
# the built-in demo through the effect. Safe to run again: it only redoes what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --target VelnTesso_VST3 VelnTesso_LV2 VelnTesso_CLAP VelnTesso_Standalone veln-render -j"$(nproc)"
cmake --build build --target install_vst3 install_lv2 install_clap > /dev/null

mkdir -p out
build/tools/render/veln-render -o out/veln-tesso-demo.wav

echo
echo "VST3 plug-in:   $HOME/.vst3/VELN Tesso.vst3"
echo "LV2 plug-in:    $HOME/.lv2/VELN Tesso.lv2"
echo "CLAP plug-in:   $HOME/.clap/VELN Tesso.clap"
echo "Standalone app: $root/build/VelnTesso_artefacts/Release/Standalone/VELN Tesso"
echo "Render tool:    $root/build/tools/render/veln-render --help"
echo "Demo render:    $root/out/veln-tesso-demo.wav"
