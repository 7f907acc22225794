#!/usr/bin/env bash
# Both real programs started twice on one data folder, as a person who double-clicks twice
# does, on a private X display: the second start says the folder is in use, naming it, and
# ends with nothing there changed while the first runs on; once the first has been killed
# (kill -9, as a crash or a power cut), the next start goes ahead as after any crash.
#   Hallbrin: work in its class database (a student row); a second start leaves default.mdb
#   as it is and keeps no copy of it; after the kill the next start keeps the unsaved work
#   and says so.
#   Tonvale: a player logged in; a second start leaves the profile as it is; after the kill
#   the next start shows its splash and player box.
#   startedtwice_test.sh <Tonvale> <Hallbrin> <tonvale_write_profile>
# Tonvale's sound device is a private PulseAudio server with a null sink. Exit status 77
# (skipped) when Xvfb, xdotool or pulseaudio is not installed; 1 when one is but its server
# does not start.
set -uo pipefail
TONVALE=$1
HALLBRIN=$2
WRITE_PROFILE=$3
for program in "$TONVALE" "$HALLBRIN" "$WRITE_PROFILE"; do
  [ -x "$program" ] || { echo "missing $program" >&2; exit 2; }
done
for tool in Xvfb xdotool pulseaudio; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped" >&2; exit 77; }
done
# A sanitizer build starts several times slower: every wait is bounded, but generously.
WAIT=${WAIT:-90}
PYTHON=/usr/bin/python3

WORK=$(mktemp -d)
PIDS=()
PULSE_PID=
cleanup() {
  for p in "${PIDS[@]}"; do kill -KILL "$p" 2>/dev/null; done
  stop_private_display
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "---- windows on the display ----" >&2
  windows >&2
  for log in "$WORK"/*.log; do
    echo "---- $(basename "$log") ----" >&2
    cat "$log" >&2
  done
  exit 1
}

SCRIPTS=$(dirname "$0")/../../scripts
. "$SCRIPTS/private-display.sh"
. "$SCRIPTS/silent-sound.sh"
start_private_display "$WORK" || { echo "FAILED: the X server did not start" >&2; exit 1; }
start_silent_sound "$WORK" || { echo "FAILED: the PulseAudio server did not start" >&2; exit 1; }

# run <name> <program>: started in the background with a home of its own per program (the
# same for every start of it), nothing of the caller's environment but the display, PATH and
# the sanitizers' options; its process number in LAST.
run() {
  local home="$WORK/home-$(basename "$2")"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
      DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" PULSE_SERVER="unix:$PULSE_SOCKET" QT_QPA_PLATFORM=xcb \
      ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} \
      ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
      "$2" >"$WORK/$1.log" 2>&1 &
  LAST=$!
  PIDS+=("$LAST")
}
window() { window_titled "$1" "$WAIT"; }
keys() {  # keys <title> <key or :text>...
  local w
  w=$(window "$1")
  [ -n "$w" ] || fail "no window \"$1\""
  shift
  type_into "$w" "$@"
}
# ends <pid> <what> <status>: the process ends by itself, with that exit status
ends() {
  local deadline=$((SECONDS + WAIT)) status
  while [ $SECONDS -lt $deadline ] && kill -0 "$1" 2>/dev/null; do sleep 0.1; done
  kill -0 "$1" 2>/dev/null && fail "$2 did not end"
  wait "$1"
  status=$?
  [ "$status" -eq "$3" ] || fail "$2 ended with exit status $status, not $3"
}
killed() { kill -KILL "$1"; wait "$1" 2>/dev/null; }
# What a folder holds, each file with its inode, size and checksum.
state() { (cd "$1" && for f in $(ls -A | sort); do echo "$f $(stat -c '%i %s' "$f") $(sha1sum <"$f")"; done); }
# A second start while the first (process <first>) runs: the "Already Running" box, naming the
# folder, dismissed with Enter; the program ends with status 1, the folder as it was, and the
# first runs on.
refused() {  # refused <name> <program> <folder> <first>
  local before second
  before=$(state "$3")
  run "$1" "$2"
  second=$LAST
  [ -n "$(window 'Already Running')" ] || fail "$1: no \"Already Running\" box"
  grep -q "already running on the data folder" "$WORK/$1.log" || fail "$1 did not say the folder is in use"
  grep -qF "$3" "$WORK/$1.log" || fail "$1 did not name the folder $3"
  keys 'Already Running' Return
  ends "$second" "$1" 1
  [ "$(state "$3")" = "$before" ] || fail "$1 changed the data folder:
$before
----
$(state "$3")"
  kill -0 "$4" 2>/dev/null || fail "the first start ended"
  echo "$1, a second start on the folder, said so and ended; the folder is as it was"
}

# ---- Hallbrin ----
hdata="$WORK/home-$(basename "$HALLBRIN")/.local/share/hallbrin"
mkdir -p "$hdata"
# A port of its own, so that a parallel test's server is not what the second start finds.
port=$($PYTHON -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'port=%s\r\n' "$port" >"$hdata/Server.cfg"
run hallbrin1 "$HALLBRIN"
first=$LAST
[ -n "$(window 'Hallbrin 2.1')" ] || fail "Hallbrin did not start"
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
deadline=$((SECONDS + WAIT))
until listening; do
  [ $SECONDS -lt $deadline ] || fail "Hallbrin does not listen on port $port, its Server.cfg's"
  sleep 0.1
done
# Work in the class database, as an import leaves it.
$PYTHON - "$hdata/default.mdb" <<'PY' || fail "no student could be written into default.mdb"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO Student (StudentName, ComputerName, ClassID) VALUES ('Ann', 'LAB1', 11)")
db.commit()
PY
refused hallbrin2 "$HALLBRIN" "$hdata" "$first"
killed "$first"
run hallbrin3 "$HALLBRIN"
third=$LAST
[ -n "$(window 'Class Database')" ] || fail "the start after the kill did not say the work was kept"
keys 'Class Database' Return
[ -n "$(window 'Hallbrin 2.1')" ] || fail "Hallbrin did not start after the first was killed"
ls "$hdata"/*.mdb.bak >/dev/null 2>&1 || fail "the work of the killed Hallbrin was not kept"
killed "$third"
echo "after the first was killed, the next Hallbrin started and kept its work"

# ---- Tonvale ----
tdata="$WORK/home-$(basename "$TONVALE")/.local/share/tonvale"
mkdir -p "$tdata"
"$WRITE_PROFILE" "$tdata/Tonvale.txt" begin name=Ann password=pw lesson1=L3S80M2Q4 end ||
  fail "the profile could not be written"
run tonvale1 "$TONVALE"
first=$LAST
[ -n "$(window tonvale)" ] || fail "no splash box"
keys tonvale Escape
keys Player Home Return
keys Password :pw Return
[ -n "$(window 'Tonvale 1.3')" ] || fail "no main window after the player box"
refused tonvale2 "$TONVALE" "$tdata" "$first"
grep -q XDG_DATA_HOME "$WORK/tonvale2.log" || fail "the second Tonvale did not say how to give it a folder of its own"
killed "$first"
run tonvale3 "$TONVALE"
third=$LAST
[ -n "$(window tonvale)" ] || fail "Tonvale did not start after the first was killed"
keys tonvale Escape
[ -n "$(window Player)" ] || fail "no player box after the first was killed"
killed "$third"
echo "after the first was killed, the next Tonvale started"
