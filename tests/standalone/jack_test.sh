#!/usr/bin/env bash
# The standalone in a JACK studio, on a private server with the dummy back end (no sound
# hardware needed): its ports appear, it connects to the devices its settings name, audio passes
# bit for bit while nothing slices (the transport stopped, or Continuous off), MIDI from the
# patchbay starts attacks, it follows a transport master's start, position and stop, and the
# settings keep the JACK choice for the next start.
# Whatever the test started is stopped on every way out.
# Usage: jack_test.sh <standalone executable> <jack_peer executable>
set -euo pipefail
app=${1:?standalone executable}
peer=${2:?jack_peer executable}

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="veln-test-$$"
export JACK_NO_AUDIO_RESERVATION=1
pids=()
cleanup() {
    # The programs first, the server last (it was started first), each asked to quit and waited
    # for, killed if it does not; then what the server leaves behind under its private name.
    local pid reversed=()
    for pid in "${pids[@]}"; do reversed=("$pid" "${reversed[@]}"); done
    for pid in "${reversed[@]}"; do
        kill -INT "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
    rm -f /dev/shm/jack_sem.*_"${JACK_DEFAULT_SERVER}"_*
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# Waits (a bounded number of times) for a command to succeed.
await() {
    for _ in $(seq 1 600); do
        "$@" > /dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# Waits (a bounded number of times) for a check of the peer's to end by itself, shows its log
# and fails unless it succeeded.
finish() {
    local pid=$1 log=$2 what=$3 rc=0
    for _ in $(seq 1 1200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "$what did not end"
    wait "$pid" || rc=$?
    cat "$log"
    [ $rc -eq 0 ] || fail "$what failed (exit $rc)"
}

# Stops one program started here, politely, and forgets it.
stop() {
    local pid=$1 rest=()
    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for p in "${pids[@]}"; do [ "$p" = "$pid" ] || rest+=("$p"); done
    pids=("${rest[@]}")
}

# Synchronous, with a long client timeout: on a busy machine a late cycle waits for every client
# instead of being dropped, so what the sink records is what the standalone played.
jackd --no-realtime --sync --timeout 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
server=$!
pids+=("$server")
await jack_lsp || { cat "$work/jackd.log"; echo "FAIL: the JACK server did not start"; exit 1; }

# The settings a user leaves after choosing JACK with the source and the sink as devices, and
# the input not muted. They do not yet say the server's period, which the standalone writes into
# them when it quits.
mkdir -p "$work/.config"
settings="$work/.config/VELN Tesso.settings"
cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="veln-sink" audioInputDeviceName="veln-src"
                 audioDeviceInChans="11" audioDeviceOutChans="11"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

"$peer" scenario > "$work/peer.log" 2>&1 &
scenario=$!
pids+=("$scenario")
await grep -q ready "$work/peer.log" || fail "the peer did not start"

env -u DISPLAY HOME="$work" "$app" > "$work/app.log" 2>&1 &
standalone=$!
pids+=("$standalone")

await bash -c "jack_lsp | grep -q '^VELN Tesso MIDI:in\$'" || fail "the MIDI input does not appear"
ports=$(jack_lsp)
for port in "VELN Tesso:in_1" "VELN Tesso:in_2" "VELN Tesso:out_1" "VELN Tesso:out_2" "VELN Tesso MIDI:in"; do
    grep -qx "$port" <<<"$ports" || fail "no port $port"
done

# The scenario ends by itself (each of its steps gives up after a bounded wait).
finish "$scenario" "$work/peer.log" "the scenario"

# A quit saves the settings; the device choice is still JACK with the same devices.
stop "$standalone"
grep -q 'audioDeviceBufferSize="256"' "$settings" || fail "the standalone did not save its device settings at quit"
grep -q 'deviceType="JACK"' "$settings" || fail "the saved settings do not choose JACK"
grep -q 'audioInputDeviceName="veln-src"' "$settings" || fail "the saved settings lost the input device"
grep -q 'audioOutputDeviceName="veln-sink"' "$settings" || fail "the saved settings lost the output device"

# Started again on those settings, now with Continuous off in the effect's state, it joins the
# server and connects to the same devices; a transport rolled without a master then leaves the
# signal exactly as it was.
sed -i "s|</PROPERTIES>|  <VALUE name=\"filterState\" val=\"$("$peer" state)\"/>\n</PROPERTIES>|" "$settings"
"$peer" passthrough > "$work/passthrough.log" 2>&1 &
passthrough=$!
pids+=("$passthrough")
await grep -q ready "$work/passthrough.log" || fail "the peer did not start again"
env -u DISPLAY HOME="$work" "$app" > "$work/app2.log" 2>&1 &
standalone=$!
pids+=("$standalone")
reconnected() {
    jack_lsp -c | grep -A2 -x "VELN Tesso:out_1" | grep -q "veln-sink:in_1" &&
        jack_lsp -c | grep -A2 -x "VELN Tesso:in_2" | grep -q "veln-src:out_2"
}
await reconnected || { jack_lsp -c; fail "after a restart the standalone is not on the same JACK devices"; }
finish "$passthrough" "$work/passthrough.log" "the pass-through check"
stop "$standalone"

[ $status -eq 0 ] && echo "OK: ports, pass-through, MIDI, transport and settings on a JACK server"
exit $status
