#!/usr/bin/env bash
# Builds the Debian package and the tarball from a build tree, checks their metadata and file
# lists, runs lintian and desktop-file-validate, then unpacks the .deb into a temporary root (never
# the machine's own folders) and loads the VST3, the LV2 and the CLAP from there through the host
# tests, the LV2 bundle test and, when given, the LV2 tests on the reference host library and the
# CLAP tests on our own CLAP host.
# Usage: package_test.sh <project root> <build folder> <plugin_host_tests> <version> [<lv2_lilv_tests>]
#        [<clap_host_tests>]
set -euo pipefail
root=$(cd "${1:?project root}" && pwd)
build=$(cd "${2:?build folder}" && pwd)
host_tests=${3:?plugin_host_tests}
version=${4:?version}
lilv_tests=${5:-}
clap_tests=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack failed"; exit 1; }
deb=$(ls "$work"/out/*.deb)
tgz=$(ls "$work"/out/*.tar.gz)
echo "built $(basename "$deb") and $(basename "$tgz")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "veln-tesso" ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), expected $version"
[ "$(field Section)" = "sound" ] || fail "section $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
# (Each output is read whole before it is searched: with pipefail, a grep -q that stops reading
# early would fail the writer with a broken pipe now and then.)
grep -q "VST3, LV2 and CLAP" <<<"$(field Description)" || fail "the description does not say what it is"
# Runtime dependencies come from the binaries: the libraries they link.
for library in libc6 libfreetype6 libasound2 libpng16-16; do
    grep -q "$library" <<<"$(field Depends)" || fail "Depends lacks $library: $(field Depends)"
done

files=$(dpkg-deb -c "$deb" | awk '{ $1=$2=$3=$4=$5=""; print substr($0, 6) }' | sed 's|^\./|/|')
for expected in \
    "/usr/bin/veln-tesso" \
    "/usr/bin/veln-render" \
    "/usr/lib/vst3/VELN Tesso.vst3/Contents/$(uname -m)-linux/VELN Tesso.so" \
    "/usr/lib/lv2/VELN Tesso.lv2/libVELN Tesso.so" \
    "/usr/lib/lv2/VELN Tesso.lv2/manifest.ttl" \
    "/usr/lib/lv2/VELN Tesso.lv2/dsp.ttl" \
    "/usr/lib/clap/VELN Tesso.clap" \
    "/usr/share/doc/veln-tesso/LICENSE.CLAP" \
    "/usr/share/doc/veln-tesso/LICENSE.clap-helpers" \
    "/usr/share/doc/veln-tesso/LICENSE.clap-juce-extensions.md" \
    "/usr/share/applications/veln-tesso.desktop" \
    "/usr/share/icons/hicolor/48x48/apps/veln-tesso.png" \
    "/usr/share/icons/hicolor/256x256/apps/veln-tesso.png" \
    "/usr/share/icons/hicolor/scalable/apps/veln-tesso.svg" \
    "/usr/share/doc/veln-tesso/copyright" \
    "/usr/share/doc/veln-tesso/copyright.JUCE" \
    "/usr/share/doc/veln-tesso/README.md" \
    "/usr/share/doc/veln-tesso/docs/manual.md"; do
    grep -qxF "$expected" <<<"$files" || fail "the package lacks $expected"
done
# Nothing of the build tree or of the machine it was built on.
if grep -E "CMakeFiles|\.o$|\.a$|/build|/root|/home|/work" <<<"$files"; then
    fail "the package holds build files"
fi
tarball_files=$(tar -tzf "$tgz")
grep -q "bin/veln-tesso$" <<<"$tarball_files" || fail "the tarball lacks bin/veln-tesso"
grep -q "bin/veln-render$" <<<"$tarball_files" || fail "the tarball lacks bin/veln-render"
grep -q "lib/clap/VELN Tesso.clap$" <<<"$tarball_files" || fail "the tarball lacks lib/clap/VELN Tesso.clap"
grep -q "share/doc/veln-tesso/LICENSE.clap-juce-extensions.md$" <<<"$tarball_files" ||
    fail "the tarball lacks the CLAP wrapper's licence"
# The typefaces compiled into the standalone: their licences beside it in both packages, and a
# Files: stanza each in the copyright file whose licence has its text there.
fonts=0
while IFS='|' read -r package font; do
    fonts=$((fonts + 1))
    grep -qxF "/usr/share/doc/veln-tesso/licences/$package.copyright" <<<"$files" ||
        fail "the package lacks the licence of $package"
    grep -q "share/doc/veln-tesso/licences/$package.copyright$" <<<"$tarball_files" ||
        fail "the tarball lacks the licence of $package"
    licence=$(awk -v f="Files: $(basename "$font")" 'BEGIN { RS = "" } index($0, f "\n") == 1' \
        "$root/packaging/copyright" | sed -n 's/^License: //p')
    [ -n "$licence" ] || fail "packaging/copyright has no Files: stanza for $(basename "$font")"
    [ -z "$licence" ] || [ "$(awk -v l="License: $licence" 'BEGIN { RS = "" } index($0, l "\n") == 1' \
        "$root/packaging/copyright" | wc -l)" -gt 10 ] || fail "packaging/copyright lacks the text of $licence"
done < <(sed -n 's/^ *"\(fonts-[^|]*\)|\([^|]*\)|.*/\1|\2/p' "$root/cmake/Fonts.cmake")
[ $fonts -gt 0 ] || fail "no typefaces read from cmake/Fonts.cmake"
# The libraries whose code is compiled in: their licences beside the programs in both packages
# and inside the plug-in bundles, and the copyright file pointing to them.
libraries=$(sed -n 's/^set(VELN_COMPILED_IN_LIBRARIES \(.*\))$/\1/p' "$root/cmake/Licences.cmake")
[ -n "$libraries" ] || fail "no libraries read from cmake/Licences.cmake"
for package in $libraries; do
    for shipped in "/usr/share/doc/veln-tesso/licences/$package.copyright" \
        "/usr/lib/vst3/VELN Tesso.vst3/Contents/Resources/licences/$package.copyright" \
        "/usr/lib/lv2/VELN Tesso.lv2/licences/$package.copyright"; do
        grep -qxF "$shipped" <<<"$files" || fail "the package lacks $shipped"
    done
    grep -q "share/doc/veln-tesso/licences/$package.copyright$" <<<"$tarball_files" ||
        fail "the tarball lacks the licence of $package"
    grep -qF "licences/$package.copyright" "$root/packaging/copyright" ||
        fail "packaging/copyright does not name the licence of $package"
done
# The common licence text the copyright files refer to.
grep -qxF "/usr/share/doc/veln-tesso/licences/Apache-2.0" <<<"$files" ||
    fail "the package lacks the Apache licence's text"

desktop-file-validate "$root/packaging/veln-tesso.desktop" || fail "the desktop entry does not validate"

# lintian: no errors (warnings are reported, not fatal).
lintian --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
grep -q "^E:" "$work/lintian.txt" && fail "lintian reports errors"

# Unpacked into a temporary root, the plug-ins load and run from there.
dpkg-deb -x "$deb" "$work/root"
export VELN_VST3_BUNDLE="$work/root/usr/lib/vst3/VELN Tesso.vst3"
export VELN_LV2_BUNDLE="$work/root/usr/lib/lv2/VELN Tesso.lv2"
export VELN_CLAP_MODULE="$work/root/usr/lib/clap/VELN Tesso.clap"
HOME="$work/home" "$host_tests" --gtest_brief=1 > "$work/host.log" 2>&1 ||
    { cat "$work/host.log"; fail "the packaged plug-ins failed the host tests"; }
tail -1 "$work/host.log"
bash "$root/tests/host/lv2_bundle_test.sh" "$VELN_LV2_BUNDLE" "$version" || fail "the packaged LV2 bundle failed its test"
if [ -n "$lilv_tests" ]; then
    HOME="$work/home" "$lilv_tests" --gtest_brief=1 > "$work/lilv.log" 2>&1 ||
        { cat "$work/lilv.log"; fail "the packaged LV2 failed the tests on the reference host library"; }
    tail -1 "$work/lilv.log"
fi
if [ -n "$clap_tests" ]; then
    HOME="$work/home" "$clap_tests" --gtest_brief=1 > "$work/clap.log" 2>&1 ||
        { cat "$work/clap.log"; fail "the packaged CLAP failed the tests on our CLAP host"; }
    tail -1 "$work/clap.log"
fi

# The desktop entry starts the packaged command.
command=$(grep '^Exec=' "$work/root/usr/share/applications/veln-tesso.desktop" | cut -d= -f2-)
out=$(env -u DISPLAY HOME="$work/home" PATH="$work/root/usr/bin:$PATH" $command --version) ||
    fail "the desktop entry's command does not run"
[ "$out" = "VELN Tesso $version" ] || fail "the desktop entry's command says '$out'"

# The installed README's and manual's links (the manual, its pictures) lead to installed files.
doc="$work/root/usr/share/doc/veln-tesso"
for page in "$doc/README.md" "$doc/docs/manual.md"; do
    links=$(grep -oE '\]\([^)#:]+\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' || true)
    while read -r link; do
        [ -z "$link" ] || [ -e "$(dirname "$page")/$link" ] || fail "the installed $(basename "$page") links to $link, which is not installed"
    done <<<"$links"
done

# The packaged render tool runs from the unpacked root and writes a WAV.
env -u DISPLAY HOME="$work/home" "$work/root/usr/bin/veln-render" -q --bars 1 -o "$work/packaged.wav" > /dev/null ||
    fail "the packaged veln-render does not run"
[ "$(head -c 4 "$work/packaged.wav" 2> /dev/null)" = RIFF ] || fail "the packaged veln-render wrote no WAV"

[ $status -eq 0 ] && echo "OK: package metadata, files, lintian, desktop entry, documentation links, the unpacked VST3, LV2 and CLAP and the render tool"
exit $status
