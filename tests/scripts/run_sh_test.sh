#!/usr/bin/env bash
# run_sh_test.sh DEVSIM: scripts/run.sh in a copy of the repository's layout
# whose install and build steps do nothing, with the built simulator and a
# stand-in window that notes it was opened, whether the last device listened
# and the umask it was given.
set -euo pipefail
devsim=$1
here=$(cd "$(dirname "$0")" && pwd)
# The devices the simulator's --all starts: run.sh is held to every one.
mapfile -t devices < <("$devsim" --all --list)
count=${#devices[@]}
last=$((count - 1))
lastType=${devices[$last]%% *}
ports="the $count devices use BASE to BASE+$last"
tmp=$(mktemp -d)
holder=
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

root=$tmp/root
mkdir -p "$root/scripts" "$root/build/tools/devsim" "$root/build/gui"
ln -s "$here/../../scripts/run.sh" "$root/scripts/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$root/scripts/install-deps.sh"
cp "$root/scripts/install-deps.sh" "$root/scripts/build.sh"
ln -s "$devsim" "$root/build/tools/devsim/tessaly-devsim"
cat >"$root/build/gui/QtTessaly" <<'WINDOW'
#!/usr/bin/env bash
echo opened >>"$TSL_TEST_MARKS"
(exec 3<>"/dev/tcp/127.0.0.1/$((TSL_DEVSIM_PORT + TSL_TEST_LAST))") 2>/dev/null && echo listening >>"$TSL_TEST_MARKS"
echo "umask $(umask)" >>"$TSL_TEST_MARKS"
exit 0
WINDOW
chmod +x "$root/scripts/install-deps.sh" "$root/scripts/build.sh" "$root/build/gui/QtTessaly"

# Finds a base whose COUNT ports are free; with "take", keeps listening on
# BASE+2 until killed. Writes the base to the given file.
cat >"$tmp/ports.py" <<'PY'
import random, signal, socket, sys, time
out, count, take = sys.argv[1], int(sys.argv[2]), len(sys.argv) > 3
for _ in range(200):
    base = random.randrange(20000, 60000)
    socks = []
    try:
        for p in range(base, base + count):
            s = socket.socket()
            s.bind(("127.0.0.1", p))
            socks.append(s)
    except OSError:
        for s in socks: s.close()
        continue
    break
else:
    sys.exit("no %d free ports" % count)
for i, s in enumerate(socks):
    if not (take and i == 2): s.close()
if take: socks[2].listen()
with open(out + ".new", "w") as f: f.write(str(base))
import os; os.rename(out + ".new", out)
if take:
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True: time.sleep(1)
PY

# The usual umask, so that a list written without one of its own shows; the
# window is then given it back.
umask 022

notListening() {
    ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

runScript() {
    local base=$1
    rm -f "$tmp/marks"
    status=0
    env -u TSL_RUN_SECONDS DISPLAY=:99 TSL_DEVSIM_PORT="$base" TSL_TEST_MARKS="$tmp/marks" TSL_TEST_LAST="$last" \
        "$root/scripts/run.sh" >"$tmp/stdout" 2>"$tmp/stderr" || status=$?
}

noSimulatorLeft() {
    local base=$1
    for _ in $(seq 50); do
        pgrep -f "^$root/build/tools/devsim/" >/dev/null || break
        sleep 0.1
    done
    ! pgrep -f "^$root/build/tools/devsim/" >/dev/null || fail "a simulator is still running"
    notListening "$base" || fail "port $base still listens"
    notListening $((base + last)) || fail "port $((base + last)) still listens"
}

# A taken port: one line naming it and the variable, a failure, no window,
# nothing left running.
python3 "$tmp/ports.py" "$tmp/taken" "$count" take &
holder=$!
for _ in $(seq 100); do [ -e "$tmp/taken" ] && break; sleep 0.05; done
base=$(cat "$tmp/taken")
runScript "$base"
[ "$status" -ne 0 ] || fail "run.sh exited 0 with port $((base + 2)) taken"
want="run.sh: port $((base + 2)) is taken; set TSL_DEVSIM_PORT to another base port ($ports)"
[ "$(cat "$tmp/stderr")" = "$want" ] || fail "stderr was: $(cat "$tmp/stderr")"
[ ! -e "$tmp/marks" ] || fail "the window was opened"
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
noSimulatorLeft "$base"

# A simulator that binds a port and ends between run.sh's count of listening
# devices and its look at whether the simulator still runs: the port named
# is the one it found taken, not the one after the stale count. A stand-in
# simulator binds two ports, waits for the count, then binds a third and
# ends; a grep in front of the real one holds the count back until it has.
mv "$root/build/tools/devsim/tessaly-devsim" "$tmp/devsim"
cat >"$root/build/tools/devsim/tessaly-devsim" <<'SIM'
#!/usr/bin/env bash
[ "$2" = --list ] && exec "$TSL_TEST_DEVSIM" "$@"
base=$3
echo "device type 100 listening on 127.0.0.1:$base"
echo "device type 101 listening on 127.0.0.1:$((base + 1))"
echo $$ >"$TSL_TEST_SIM.pid"
for _ in $(seq 500); do [ -e "$TSL_TEST_SIM.counted" ] && break; sleep 0.01; done
echo "device type 102 listening on 127.0.0.1:$((base + 2))"
echo "bind 127.0.0.1:$((base + 3)): Address already in use" >&2
exit 1
SIM
mkdir "$tmp/bin"
cat >"$tmp/bin/grep" <<GREP
#!/usr/bin/env bash
if [ "\$1" = -c ] && [ -s "\$TSL_TEST_SIM.pid" ] && [ ! -e "\$TSL_TEST_SIM.counted" ]; then
    status=0
    count=\$("$(command -v grep)" "\$@") || status=\$?
    touch "\$TSL_TEST_SIM.counted"
    pid=\$(cat "\$TSL_TEST_SIM.pid")
    for _ in \$(seq 500); do kill -0 "\$pid" 2>/dev/null || break; sleep 0.01; done
    echo "\$count"
    exit "\$status"
fi
exec "$(command -v grep)" "\$@"
GREP
chmod +x "$root/build/tools/devsim/tessaly-devsim" "$tmp/bin/grep"
PATH=$tmp/bin:$PATH TSL_TEST_SIM=$tmp/sim TSL_TEST_DEVSIM=$tmp/devsim runScript 20000
[ -e "$tmp/sim.counted" ] || fail "the stand-in simulator was never counted"
[ "$status" -ne 0 ] || fail "run.sh exited 0 with port 20003 taken"
want="run.sh: port 20003 is taken; set TSL_DEVSIM_PORT to another base port ($ports)"
[ "$(cat "$tmp/stderr")" = "$want" ] || fail "a simulator that ended after the count: stderr was: $(cat "$tmp/stderr")"
[ ! -e "$tmp/marks" ] || fail "the window was opened"
mv "$tmp/devsim" "$root/build/tools/devsim/tessaly-devsim"

# A base that is no port, or leaves no room for every device: refused before anything starts.
for bad in 9100x 0 $((65536 - last)); do
    runScript "$bad"
    [ "$status" -ne 0 ] || fail "run.sh exited 0 with TSL_DEVSIM_PORT=$bad"
    grep -q 'TSL_DEVSIM_PORT' "$tmp/stderr" || fail "stderr for $bad was: $(cat "$tmp/stderr")"
    [ ! -e "$tmp/marks" ] || fail "the window was opened with TSL_DEVSIM_PORT=$bad"
done

# Free ports: the window opens once every device listens, and closing it
# stops the simulator.
python3 "$tmp/ports.py" "$tmp/free" "$count"
base=$(cat "$tmp/free")
runScript "$base"
[ "$status" -eq 0 ] || fail "run.sh exited $status with free ports: $(cat "$tmp/stderr")"
[ "$(cat "$tmp/marks")" = "$(printf 'opened\nlistening\numask 0022')" ] || fail "window marks: $(cat "$tmp/marks" 2>/dev/null)"
grep -q "device type $lastType listening on 127.0.0.1:$((base + last))" "$tmp/stdout" || fail "stdout was: $(cat "$tmp/stdout")"
for i in "${!devices[@]}"; do
    type=${devices[$i]%% *}
    tr -d '\r\n' <"$root/build/run/devices.bin" | grep -q "\"port\": $((base + i)), *\"type\": $type," ||
        fail "devices.bin does not name the device of type $type on port $((base + i))"
done
[ "$(stat -c %a "$root/build/run/devices.bin")" = 600 ] || fail "devices.bin is $(stat -c %a "$root/build/run/devices.bin"), not owner-only"
noSimulatorLeft "$base"
echo "run.sh: refuses a taken port, also one found as the simulator ends, runs on free ones"
