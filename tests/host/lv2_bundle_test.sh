#!/usr/bin/env bash
# Checks the built LV2 bundle with the LV2 reference tools, the way hosts read it:
#   lv2ls      lists the plug-in under its URI
#   lv2info    describes it: audio ports, the atom port for MIDI and time, the window, state,
#              the seventeen parameters
#   sordi      reads the description; every parameter's name, range, default and choices, and
#              no link that would resolve into the bundle except the ones that must
#   lv2_validate  checks it against the LV2 vocabularies; see the reviewed list below
# Usage: lv2_bundle_test.sh "<bundle>" <version>
set -euo pipefail

bundle=${1:?bundle}
version=${2:?version}
uri="https://orvaneaudio.com/plugins/veln-tesso"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# lv2_validate splits its arguments at spaces, and the bundle's name has one.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bundle" "$work/veln-tesso.lv2"
export LV2_PATH="$work"

listed=$(lv2ls)
[ "$listed" = "$uri" ] || fail "lv2ls lists '$listed', expected only $uri"

info=$(lv2info "$uri")
expect_info() {
    grep -qF -- "$1" <<< "$info" || fail "lv2info does not show: $1"$'\n'"$info"
}
expect_info "Name:              VELN Tesso"
expect_info "Author:            Orvane Audio"
expect_info "Class:             Plugin"
expect_info "http://lv2plug.in/ns/extensions/ui#X11UI"
expect_info "Extension Data:    http://lv2plug.in/ns/ext/state#interface"
expect_info "http://lv2plug.in/ns/ext/urid#map"
[ "$(grep -c "lv2core#AudioPort" <<< "$info")" -eq 4 ] || fail "expected four audio ports"
[ "$(grep -c "lv2core#InputPort" <<< "$info")" -ge 3 ] || fail "expected audio and atom inputs"
expect_info "Symbol:      audio_in_1"
expect_info "Symbol:      audio_in_2"
expect_info "Symbol:      audio_out_1"
expect_info "Symbol:      audio_out_2"
expect_info "http://lv2plug.in/ns/ext/atom#AtomPort"

# lv2info's own description of the plug-in names its seventeen parameters.
lv2info -p "$work/described.ttl" "$uri" > /dev/null
parameters=$(sordi -i turtle -o ntriples "$work/described.ttl" | grep -c "<http://lv2plug.in/ns/ext/patch#writable> <$uri:")
[ "$parameters" -eq 17 ] || fail "lv2info describes $parameters writable parameters, expected 17"

# Every statement of the description, as N-Triples with the bundle as the base.
triples=$(for f in "$work/veln-tesso.lv2"/*.ttl; do sordi -i turtle -o ntriples "$f" "file://$work/veln-tesso.lv2/$(basename "$f")"; done)

# The version, as LV2 hosts read it (minor and micro) and as people read it (the release).
IFS=. read -r _ minor micro <<< "$version"
grep -qF "<http://lv2plug.in/ns/lv2core#minorVersion> \"$minor\"^^<http://www.w3.org/2001/XMLSchema#integer>" <<< "$triples" ||
    fail "the minor version is not $minor"
grep -qF "<http://lv2plug.in/ns/lv2core#microVersion> \"$micro\"^^<http://www.w3.org/2001/XMLSchema#integer>" <<< "$triples" ||
    fail "the micro version is not $micro"
grep -qF "<http://usefulinc.com/ns/doap#revision> \"$version\"" <<< "$triples" || fail "the release is not $version"

# The atom input takes MIDI and the host's time position.
atom="http://lv2plug.in/ns/ext/atom#supports"
grep -qF "<$atom> <http://lv2plug.in/ns/ext/midi#MidiEvent>" <<< "$triples" || fail "the input port does not take MIDI"
grep -qF "<$atom> <http://lv2plug.in/ns/ext/time#Position>" <<< "$triples" || fail "the input port does not take time positions"

# Links into the bundle: only the binary, the descriptions that point at each other and the
# bundle itself may be file links. An empty maintainer web site or e-mail address would show
# up here as a link to a description file.
allowed='<http://lv2plug.in/ns/lv2core#binary>|<http://www.w3.org/2000/01/rdf-schema#seeAlso>'
stray=$(grep -F "<file://" <<< "$triples" | grep -vE "$allowed" || true)
[ -z "$stray" ] || fail "links into the bundle:"$'\n'"$stray"
maintainer_links=$(grep -E "foaf/0.1/(homepage|mbox)" <<< "$triples" || true)
if [ -n "$maintainer_links" ]; then
    grep -qE "<(https://|mailto:)" <<< "$maintainer_links" || fail "maintainer links are not web or mail links: $maintainer_links"
fi

# The seventeen parameters: symbol, name, minimum, maximum, default, choices in order.
expected_parameters=(
    "attack|Attack|0|3|3|Blade,Shuriken,Whirlwind,Graze"
    "rate|Rate|0|5|2|1/4,1/8,1/8T,1/16,1/16T,1/32"
    "hits|Hits|2|8|3|"
    "trigger|Attack Hold|0|1|0|Off,On"
    "auto|Auto|0|2|0|Off,4 Bars,8 Bars"
    "length|Length|20|100|80|"
    "intensity|Intensity|-12|6|6|"
    "colour|Color|0|100|25|"
    "doppler|Doppler|0|6|2.5|"
    "sharpness|Sharpness|0|100|40|"
    "air|Air|0|100|24|"
    "distance|Distance|10|100|30|"
    "blend|Blend|0|2|0|Slice,Duck,Layer"
    "output|Output|0|1|1|Speakers,Headphones"
    "lowHold|Low Hold|0|300|0|"
    "continuous|Continuous|0|1|1|Off,On"
    "mix|Mix|0|100|100|"
)
python3 - "$work/veln-tesso.lv2/dsp.ttl" "$uri" "${expected_parameters[@]}" <<'EOF'
import re, subprocess, sys
path, uri, *expected = sys.argv[1:]
nt = subprocess.run(["sordi", "-i", "turtle", "-o", "ntriples", path, "file://" + path],
                    check=True, capture_output=True, text=True).stdout
triples = [re.match(r'(\S+) (\S+) (.*) \.$', l).groups() for l in nt.splitlines() if l.strip()]
def objs(s, p):
    return [o for (ss, pp, o) in triples if ss == s and pp == p]
def literal(o):
    m = re.match(r'"(.*)"', o)
    return m.group(1) if m else o
LV2 = "http://lv2plug.in/ns/lv2core#"
RDFS = "http://www.w3.org/2000/01/rdf-schema#"
RDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
PATCH = "http://lv2plug.in/ns/ext/patch#"
problems = []
writable = objs("<" + uri + ">", "<" + PATCH + "writable>")
if len(writable) != len(expected):
    problems.append(f"{len(writable)} writable parameters, expected {len(expected)}")
for line in expected:
    symbol, name, low, high, default, choices = line.split("|")
    s = "<" + uri + ":" + symbol + ">"
    if s not in writable:
        problems.append(f"{symbol}: not a writable parameter")
    got = {
        "name": [literal(o) for o in objs(s, "<" + RDFS + "label>")],
        "minimum": [float(literal(o)) for o in objs(s, "<" + LV2 + "minimum>")],
        "maximum": [float(literal(o)) for o in objs(s, "<" + LV2 + "maximum>")],
        "default": [float(literal(o)) for o in objs(s, "<" + LV2 + "default>")],
    }
    want = {"name": [name], "minimum": [float(low)], "maximum": [float(high)], "default": [float(default)]}
    for key in want:
        if got[key] != want[key]:
            problems.append(f"{symbol}: {key} {got[key]}, expected {want[key]}")
    points = sorted((float(literal(objs(b, "<" + RDF + "value>")[0])), literal(objs(b, "<" + RDFS + "label>")[0]))
                    for b in objs(s, "<" + LV2 + "scalePoint>"))
    labels = [label for _, label in points]
    if labels != (choices.split(",") if choices else []):
        problems.append(f"{symbol}: choices {labels}, expected {choices}")
if problems:
    print("\n".join(problems))
    sys.exit(1)
EOF

# lv2_validate: the findings below come from the class library's description writer, not from
# our settings, and are harmless; anything else fails. Each finding is written as its message,
# subject and property, with blank nodes left out.
#  - doap:maintainer and doap:release on the plug-in: the validator wants the subject declared a
#    doap:Project, which the writer never does; hosts read the maintainer and version all the same
#    (lv2info shows the author).
#  - ui:noUserResize listed as extension data and opts:interface as an optional feature of the
#    window: each belongs to the other list. Hosts use neither entry to decide anything for this
#    window; it is created, sized and shown through ui:parent and ui:resize.
#  - lv2:portProperty enumeration / toggled on parameters: the properties are defined for ports,
#    but hosts read them as hints for parameters too, and the choices themselves are given as
#    scale points.
#  - The "Default" preset stores the program number under the plug-in's own Program property,
#    which no vocabulary defines; the plug-in reads it back when the preset is applied.
reviewed=$(cat <<EOF
Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>|$uri:UI|http://lv2plug.in/ns/lv2core#extensionData
Object not in range <http://lv2plug.in/ns/lv2core#Feature>|$uri:UI|http://lv2plug.in/ns/lv2core#optionalFeature
Property <$uri:Program> has no label|$uri:Program
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:attack|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:auto|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:blend|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:continuous|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:output|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:rate|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:trigger|http://lv2plug.in/ns/lv2core#portProperty
Subject not in domain <http://usefulinc.com/ns/doap#Project>|$uri|http://usefulinc.com/ns/doap#maintainer
Subject not in domain <http://usefulinc.com/ns/doap#Project>|$uri|http://usefulinc.com/ns/doap#release
Use of undefined property|$uri:Program
EOF
)

validation=$(cd "$work" && lv2_validate veln-tesso.lv2/*.ttl 2>&1 || true)
# One finding: an "error:" or "warning:" line, then indented lines naming the statement. Only
# its first two named items (subject and property) are kept: the objects are the values being
# judged, and repeat the parameter's own entries.
found=$(awk '
    function flush() { if (msg != "") print msg; msg = ""; items = 0 }
    /^(error|warning): / { flush(); msg = $0; sub(/^(error|warning): /, "", msg); next }
    /^$/ { next }
    /^       / && msg != "" {
        if ($1 ~ /^https?:|^mailto:|^file:/ && items++ < 2) msg = msg "|" $1
        next
    }
    { flush() }
    END { flush() }' <<< "$validation" | sort -u)
unexpected=$(comm -23 <(echo "$found") <(echo "$reviewed" | sort -u))
if [ -n "$unexpected" ]; then
    echo "$validation" >&2
    fail "lv2_validate found what the reviewed list does not hold:"$'\n'"$unexpected"
fi
grep -qE "^Found [0-9]+ errors? among" <<< "$validation" || fail "lv2_validate gave no summary:"$'\n'"$validation"

echo "LV2 bundle: listed, described, $((${#expected_parameters[@]})) parameters as expected, validated"
