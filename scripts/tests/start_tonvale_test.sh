#!/usr/bin/env bash
# Starts of scripts/start-tonvale at the same moment, two and three at once, many rounds, in a
# throwaway copy of the tree where cmake is a stand-in with a slow configure and build that
# writes the programs as a linker does (a new file, written in two goes, executable last), and
# the programs are stand-ins that hold their data folder as Tonvale does (a second one says
# "Already Running" and ends). In each round exactly one program runs and every other start
# ends with "Already Running", after one build at most (none with nothing changed) and never
# two builds at once; a start that comes while another builds says that it waits; no program
# is handed the start's lock; a start says nothing else.
#   start_tonvale_test.sh <source root>
set -uo pipefail
ROOT=$(cd "$1" && pwd)
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$WORK"' EXIT
TREE=$WORK/tree
mkdir -p "$TREE/scripts" "$TREE/student/app" "$WORK/bin" "$WORK/data"
cp "$ROOT/scripts/start-tonvale" "$TREE/scripts/"
echo "project(Stand-in)" >"$TREE/CMakeLists.txt"
echo "int main() {}" >"$TREE/student/app/main.cpp"
export STUB_LOG=$WORK/builds STUB_HOLD=$WORK/hold STUB_PROGRAM=$WORK/program
export XDG_DATA_HOME=$WORK/data PATH="$WORK/bin:$PATH"

cat >"$STUB_PROGRAM" <<'EOF'
#!/usr/bin/env bash
# Tonvale, as far as its start goes: it holds its data folder while it runs.
mkdir -p "$XDG_DATA_HOME/tonvale"
exec 3>>"$XDG_DATA_HOME/tonvale/Tonvale.lock"
flock -n 3 || { echo "Already Running"; exit 1; }
# A lock of the start's, handed down, would hold back the next start while this one runs.
self=$(realpath "$0")
for fd in /proc/$$/fd/*; do
  target=$(readlink "$fd")
  case $target in "$PWD/build/"*) [ "$target" = "$self" ] || { echo "handed down: $target"; exit 3; };; esac
done
echo "Tonvale runs"
# Until it is closed.
trap 'kill $! 2>/dev/null; exit 0' TERM
sleep 300 &
wait $!
EOF
cat >"$WORK/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# cmake -S . -B <dir> ...: a configure; cmake --build <dir> ...: a build of the two programs.
if [ "$1" != --build ]; then
  mkdir -p build/CMakeFiles
  sleep 0.3
  echo "# configured" >build/CMakeCache.txt
  exit 0
fi
dir=$2
# As make would, a second build beside the first goes on: the log tells.
touch "$dir/building.$$"
echo build >>"$STUB_LOG"
[ "$(echo "$dir"/building.*)" = "$dir/building.$$" ] || echo "two builds at once" >>"$STUB_LOG"
while [ -e "$STUB_HOLD" ]; do sleep 0.05; done
half=$(( $(wc -c <"$STUB_PROGRAM") / 2 ))
for program in student/app/Tonvale classserver/Hallbrin; do
  mkdir -p "$dir/${program%/*}"
  rm -f "$dir/$program"
  { head -c "$half" "$STUB_PROGRAM"; sleep 0.2; tail -c +$((half + 1)) "$STUB_PROGRAM"; } >"$dir/$program"
  chmod +x "$dir/$program"
done
rm "$dir/building.$$"
EOF
chmod +x "$STUB_PROGRAM" "$WORK/bin/cmake"

# What a start may say, each on a line of its own.
SAID='^(Building Tonvale and Hallbrin in build/ |Bringing Tonvale and Hallbrin up to date in build/ |Another start is building Tonvale and Hallbrin in build/: waiting for it to finish$|Tonvale runs$|Already Running$)'
WAITS='Another start is building Tonvale and Hallbrin in build/: waiting for it to finish'
failures=0 rounds=0 waited=0
fail() { echo "FAILED: round $rounds: $*"; failures=$((failures + 1)); }
# The waits below poll without starting a process each time (starting one costs much on a
# busy machine): a read that times out on a pipe nobody writes to, files read by the shell.
mkfifo "$WORK/nap"
exec 8<>"$WORK/nap"
nap() { read -rt 0.1 -u 8 || true; }
said() {  # said <file> <line>: whether the file holds that line
  local text=
  [ -e "$1" ] && { IFS= read -rd '' text <"$1" || true; }
  [[ $'\n'$text$'\n' == *$'\n'"$2"$'\n'* ]]
}
ended() {  # ended <pids...>: how many have ended, in $count; whether all have
  local pid
  count=0
  for pid in "$@"; do kill -0 "$pid" 2>/dev/null || count=$((count + 1)); done
  [ $count -eq $# ]
}
within() {  # within <seconds> <command...>: whether the command succeeds before then
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do [ $SECONDS -lt $deadline ] || return 1; nap; done
}
one_runs() {  # every start but one has ended and its program runs, or all have ended
  local i
  ended "${pids[@]}" && return
  [ $count -eq $((starts - 1)) ] || return
  for i in $(seq "$starts"); do said "$WORK/out.$i" "Tonvale runs" && return; done
  return 1
}

# round <starts> <builds> <delays...>: the starts, each after its delay (tenths of a second),
# from a tree that needs <builds> builds (0 or 1). With "late" as the first delay the second
# start comes only once the first one's build has begun, and that build waits for it.
round() {
  local starts=$1 builds=$2 i pids=() status runs=0 late= out
  shift 2
  rounds=$((rounds + 1))
  rm -f "$WORK"/out.*
  : >"$STUB_LOG"
  [ "$1" = late ] && { late=1; touch "$STUB_HOLD"; shift; }
  for i in $(seq "$starts"); do
    if [ "$i" = 2 ] && [ -n "$late" ]; then
      within 60 said "$STUB_LOG" build || fail "the first start's build did not begin"
    fi
    if [ "${1:-0}" = 0 ]; then
      "$TREE/scripts/start-tonvale" >"$WORK/out.$i" 2>&1 </dev/null &
    else
      (sleep "0.$1"; exec "$TREE/scripts/start-tonvale") >"$WORK/out.$i" 2>&1 </dev/null &
    fi
    pids+=($!)
    shift || true
  done
  if [ -n "$late" ]; then
    within 60 eval 'said "$WORK/out.2" "$WAITS" || ! kill -0 "${pids[1]}" 2>/dev/null'
    said "$WORK/out.2" "$WAITS" || fail "a start that came during a build did not say it waits: $(cat "$WORK/out.2")"
    rm -f "$STUB_HOLD"
  fi
  within 60 one_runs || fail "the starts did not come to an end: $count of $starts ended"
  # Close the program that runs.
  kill "${pids[@]}" 2>/dev/null
  for i in $(seq "$starts"); do
    wait "${pids[$((i - 1))]}"
    status=$?
    out=$(cat "$WORK/out.$i")
    if said "$WORK/out.$i" "Tonvale runs"; then
      runs=$((runs + 1))
      [ $status -eq 0 ] || fail "start $i ran the program, which ended with $status"
    elif [ "${out##*$'\n'}" != "Already Running" ] || [ $status -ne 1 ]; then
      fail "start $i ended with $status without running the program or saying \"Already Running\": $out"
    fi
    said "$WORK/out.$i" "$WAITS" && waited=$((waited + 1))
    [ "$(grep -c "^$WAITS" <<<"$out")" -le 1 ] || fail "start $i said more than once that it waits: $out"
    grep -Evq "$SAID" <<<"$out" && fail "start $i said: $(grep -Ev "$SAID" <<<"$out")"
  done
  [ $runs -eq 1 ] || fail "$runs programs ran, not one"
  [ "$(grep -c '^build$' "$STUB_LOG")" -eq "$builds" ] || fail "$(grep -c '^build$' "$STUB_LOG") builds, not $builds"
  grep -q "two builds at once" "$STUB_LOG" && fail "two builds at once"
}

# The first start of all configures and builds; then, after a change, a start comes while
# another one builds.
round 2 1 0 0
touch "$TREE/student/app/main.cpp"
round 2 1 late 0
touch "$TREE/CMakeLists.txt"
round 3 1 late 0 0
for r in $(seq 12); do
  touch "$TREE/student/app/main.cpp"
  round 2 1 0 $((r % 4))
  touch "$TREE/student/app/main.cpp"
  round 3 1 $((r % 3)) 0 $((r % 4))
done
# Nothing changed: each starts at once.
round 2 0 0 0
round 3 0 0 0 0
echo "$rounds rounds, $failures failed; $waited starts waited for another's build and said so"
[ $failures -eq 0 ]
