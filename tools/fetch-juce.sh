#!/usr/bin/env bash
# Fetches JUCE 8 as Debian's source package (trixie) into a project-local cache and
# unpacks it with Debian's patches applied. Never touches the system's apt sources.
# Usage: tools/fetch-juce.sh <cache-dir>   -> prints the unpacked JUCE tree's path
set -euo pipefail

cache=${1:?usage: fetch-juce.sh <cache-dir>}
wanted_version=8.0.6+ds-2
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
tree="$cache/juce-src"

if [ -f "$tree/CMakeLists.txt" ] && [ -d "$tree/modules/juce_core" ]; then
    echo "$tree"
    exit 0
fi

# The archive that serves bookworm here serves trixie too.
archive_uri=$(
    { grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
      grep -hsE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | awk '{for (i=2;i<=NF;i++) if ($i ~ /^https?:/) {print $i; break}}'
    } | grep -v -- '-security' | grep -E 'debian/?$' | head -n 1 || true)
if [ -z "$archive_uri" ]; then
    echo "fetch-juce: apt names no Debian archive (a 'URIs:' line in /etc/apt/sources.list.d/*.sources" >&2
    echo "or a 'deb' line in /etc/apt/sources.list ending in /debian); configure one, or build against" >&2
    echo "another JUCE 8 tree with -DJUCE_SOURCE_DIR=/path/to/JUCE" >&2
    exit 1
fi

sources="$cache/trixie-src.list"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive_uri trixie main" > "$sources"
mkdir -p "$cache/lists/partial" "$cache/archives/partial"

apt_opts=(-o "Dir::Etc::sourcelist=$sources" -o "Dir::Etc::sourceparts=/dev/null"
          -o "Dir::State::Lists=$cache/lists" -o "Dir::Cache::Archives=$cache/archives"
          -o "APT::Get::List-Cleanup=0")

apt-get "${apt_opts[@]}" -q update >&2

cd "$cache"
if ! apt-get "${apt_opts[@]}" -q source --download-only "juce=$wanted_version" >&2; then
    echo "juce $wanted_version is gone from trixie; taking the version trixie serves" >&2
    apt-get "${apt_opts[@]}" -q source --download-only juce >&2
fi

dsc=$(ls -1 "$cache"/juce_*.dsc | sort -V | tail -n 1)
rm -rf "$tree.tmp"
dpkg-source -x "$dsc" "$tree.tmp" >&2
mv "$tree.tmp" "$tree"
echo "$tree"
