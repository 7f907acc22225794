#!/usr/bin/env bash
# scripts/start-tonvale in a throwaway copy of the tree where cmake is a stand-in with a slow
# configure (the cache first, the build files after it) and build that writes the programs as a
# linker does (a new file, written in two goes, executable last), and the programs are stand-ins
# that hold their data folder as Tonvale does (a second one says "Already Running" and ends).
#   start_tonvale_test.sh <source root> [together] [stopped] [changes]   (all three by default)
# together: two and three starts at the same moment. In each round exactly one program runs and
#   every other start ends with "Already Running", after one build at most (none with nothing
#   changed) and never two builds at once; a start that comes while another builds says that
#   it waits; no program is handed the start's lock; a start says nothing else.
# stopped: a start stopped while it configures or builds (Ctrl+C, its terminal closed, a kill)
#   says so and leaves nothing of its build running nor the lock held; one whose configure fails
#   half-way says that. The next start configures again where no configure finished, builds
#   and runs the program.
# changes: a new build folder beside build/ is no change; a top-level file added (even one of an
#   old time) or removed is one, and so is a file removed from a folder.
set -uo pipefail
ROOT=$(cd "$1" && pwd)
shift
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait; rm -rf "$WORK"' EXIT
TREE=$WORK/tree
mkdir -p "$TREE/scripts" "$TREE/student/app" "$WORK/bin" "$WORK/data/tonvale"
cp "$ROOT/scripts/start-tonvale" "$TREE/scripts/"
echo "project(Stand-in)" >"$TREE/CMakeLists.txt"
echo "int main() {}" >"$TREE/student/app/main.cpp"
echo "int extra;" >"$TREE/student/app/extra.cpp"
export STUB_LOG=$WORK/builds STUB_HOLD=$WORK/hold STUB_HOLD_CONFIGURE=$WORK/hold-configure
export STUB_FAIL_CONFIGURE=$WORK/fail-configure STUB_PROGRAM=$WORK/program
export XDG_DATA_HOME=$WORK/data PATH="$WORK/bin:$PATH"

cat >"$STUB_PROGRAM" <<'EOF'
#!/usr/bin/env bash
# Tonvale, as far as its start goes: it holds its data folder while it runs.
exec 3>>"$XDG_DATA_HOME/tonvale/Tonvale.lock"
flock -n 3 || { echo "Already Running"; exit 1; }
# A lock of the start's, handed down, would hold back the next start while this one runs.
for fd in /proc/$$/fd/*; do
  case ${fd##*/} in 0 | 1 | 2 | 3) continue ;; esac
  target=$(readlink "$fd")
  case $target in
    "$PWD/build/student/app/Tonvale") ;;
    "$PWD/build/"*) echo "handed down: $target"; exit 3 ;;
  esac
done
# Closed from the moment it says it runs.
trap 'kill $! 2>/dev/null; exit 0' TERM
echo "Tonvale runs"
sleep 300 &
wait $!
EOF
cat >"$WORK/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# cmake -S . -B build ...: a configure; cmake --build <dir> ...: a build of the two programs.
# Where the test holds it, it waits in a process of its own, a compiler as it were; stopped, it
# takes a moment to end, as make does waiting for its compilers.
hold() { (while [ -e "$1" ]; do sleep 0.05; done) & wait $!; }
trap 'sleep 0.3; rm -f ${mine:+"$mine"}; exit 1' TERM HUP INT
if [ "$1" != --build ]; then
  echo configure >>"$STUB_LOG"
  mkdir -p build/CMakeFiles
  sleep 0.1
  echo "# configured" >build/CMakeCache.txt
  # CMake writes the build files only after the cache.
  hold "$STUB_HOLD_CONFIGURE"
  [ ! -e "$STUB_FAIL_CONFIGURE" ] || { echo "CMake Error: a stand-in's"; exit 1; }
  echo "# the build files" >build/Makefile
  exit 0
fi
dir=$2
[ -f "$dir/Makefile" ] || { echo "gmake: *** No rule to make target 'Makefile'.  Stop."; exit 2; }
# As make would, a second build beside the first goes on: the log tells.
mine=$dir/building.$$
: >"$mine"
echo build >>"$STUB_LOG"
building=("$dir"/building.*)
[ "${building[*]}" = "$mine" ] || echo "two builds at once" >>"$STUB_LOG"
hold "$STUB_HOLD"
program=$(<"$STUB_PROGRAM")
half=$((${#program} / 2))
for target in student/app/Tonvale classserver/Hallbrin; do
  [ -d "$dir/${target%/*}" ] || mkdir -p "$dir/${target%/*}"
  rm -f "$dir/$target"
  { printf '%s' "${program:0:half}"; sleep 0.1; printf '%s\n' "${program:half}"; } >"$dir/$target"
  chmod +x "$dir/$target"
done
rm "$mine"
EOF
chmod +x "$STUB_PROGRAM" "$WORK/bin/cmake"

# What a start may say, each on a line of its own.
SAID='^(Building Tonvale and Hallbrin in build/ |Bringing Tonvale and Hallbrin up to date in build/ |Another start is building Tonvale and Hallbrin in build/: waiting for it to finish$|Tonvale runs$|Already Running$)'
WAITS='Another start is building Tonvale and Hallbrin in build/: waiting for it to finish'
failures=0 rounds=0 waited=0 what='' context=''
fail() { echo "FAILED: $what: $*"; failures=$((failures + 1)); }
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
count() {  # count <line>: how many times the stand-in cmake logged it
  local line n=0
  while IFS= read -r line; do [ "$line" != "$1" ] || n=$((n + 1)); done <"$STUB_LOG"
  echo $n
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
  for ((i = 1; i <= starts; i++)); do said "$WORK/out.$i" "Tonvale runs" && return; done
  return 1
}

# round <starts> <builds> <delays...>: the starts, each after its delay (tenths of a second),
# from a tree that needs <builds> builds (0 or 1). With "late" as the first delay the second
# start comes only once the first one's build has begun, and that build waits for it.
round() {
  local starts=$1 builds=$2 i pids=() status runs=0 late='' out
  shift 2
  rounds=$((rounds + 1))
  what="${context:+$context: }round $rounds ($starts starts, $builds builds, delays $*)"
  rm -f "$WORK"/out.*
  : >"$STUB_LOG"
  [ "$1" = late ] && { late=1; : >"$STUB_HOLD"; shift; }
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
  [ "$(count build)" -eq "$builds" ] || fail "$(count build) builds, not $builds"
  said "$STUB_LOG" "two builds at once" && fail "two builds at once"
}

together() {
  rm -rf "$TREE/build"
  context=
  # The first start of all configures and builds; then, after a change, starts come while
  # another one builds.
  round 2 1 0 0
  touch "$TREE/student/app/main.cpp"
  round 2 1 late 0
  touch "$TREE/CMakeLists.txt"
  round 3 1 late 0 0
  # The same starts a little apart: one may come while another looks, locks or builds.
  local apart delays
  for apart in "0 2" "0 0 0" "1 0 2" "2 0 1" "0 1 3"; do
    read -ra delays <<<"$apart"
    touch "$TREE/student/app/main.cpp"
    round ${#delays[@]} 1 "${delays[@]}"
  done
  # Nothing changed: each starts at once.
  round 2 0 0 0
  round 3 0 0 0 0
}

# stop <signal> <sent to> <while> <build>: a start stopped with the signal, sent to its process
# group as a terminal does or to it alone as kill does, while it configures (the cache written,
# no build files yet) or builds; the build a first one or an update. "fail" as the signal: the
# configure fails there instead. The next start, alone, must build and run the program.
stop() {
  local signal=$1 to=$2 at=$3 build=$4 pid status=0 want last lines line
  context="stopped by $signal (sent to the $to) while it ${at}s ($build build)"
  what=$context
  if [ "$build" = first ]; then rm -rf "$TREE/build"; else touch "$TREE/student/app/main.cpp"; fi
  : >"$STUB_LOG"
  if [ "$at" = configure ]; then : >"$STUB_HOLD_CONFIGURE"; else : >"$STUB_HOLD"; fi
  [ "$signal" != fail ] || : >"$STUB_FAIL_CONFIGURE"
  # As from a shell that controls jobs: a job of its own, which sees a Ctrl+C.
  set -m
  "$TREE/scripts/start-tonvale" >"$WORK/out.1" 2>&1 </dev/null &
  pid=$!
  set +m
  if [ "$at" = configure ]; then
    within 60 eval '[ -e "$TREE/build/CMakeCache.txt" ] || ! kill -0 $pid 2>/dev/null'
  else
    within 60 eval 'said "$STUB_LOG" build || ! kill -0 $pid 2>/dev/null'
  fi
  if [ "$signal" = fail ]; then
    rm -f "$STUB_HOLD_CONFIGURE"
    want=1 last="Configuring build/ failed (above)."
  else
    if [ "$to" = group ]; then kill -s "$signal" -- "-$pid"; else kill -s "$signal" "$pid"; fi
    want=$((128 + $(kill -l "$signal")))
    last="Stopped: Tonvale was not built; the next start builds it."
    [ "$build" = first ] || last="Stopped: Tonvale was not brought up to date; the next start builds it."
  fi
  wait $pid || status=$?
  [ $status -eq $want ] || fail "the start ended with $status, not $want"
  mapfile -t lines <"$WORK/out.1"
  [ "${lines[*]: -1}" = "$last" ] || fail "the start did not end saying \"$last\": $(cat "$WORK/out.1")"
  for line in "${lines[@]}"; do
    [[ $line == "$last" || $line =~ $SAID || $line == "CMake Error: a stand-in's" ]] || fail "the start said: $line"
  done
  # Its configure and build hold the lock as long as any of them runs.
  flock -n "$TREE/build/start-tonvale.lock" true || fail "the lock was still held once the start had ended"
  rm -f "$STUB_HOLD_CONFIGURE" "$STUB_HOLD" "$STUB_FAIL_CONFIGURE"
  context="$context, the next start"
  round 1 1 0
  [ "$at" = build ] || [ "$(count configure)" -eq 1 ] || fail "the next start configured $(count configure) times, not once"
}

stopped() {
  # signal sent to  while      build
  stop INT  group   configure  first
  stop HUP  group   build      first
  stop TERM start   build      update
  stop TERM start   configure  first
  stop fail start   configure  first
}

# change <builds> <command>: the next start after the command, run in the tree, builds <builds>
# times (0 or 1).
change() {
  context="after $2"
  (cd "$TREE" && eval "$2")
  round 1 "$1" 0
  [ "$(count configure)" -eq 0 ] || fail "the start configured again"
}

changes() {
  rm -rf "$TREE/build"
  context=''
  round 1 1 0
  # Such as scripts/test's build-check/.
  change 0 'mkdir build-xyz && echo "# configured" >build-xyz/CMakeCache.txt'
  change 0 'rm -r build-xyz'
  # Of an old time: only its folder's entries tell it is new.
  change 1 'touch -d @0 NOTES'
  change 1 'rm NOTES'
  change 1 'rm student/app/extra.cpp'
  change 1 'mkdir docs'
}

[ $# -gt 0 ] || set -- together stopped changes
for part in "$@"; do "$part"; done
echo "$rounds rounds, $failures failed; $waited starts waited for another's build and said so"
[ $failures -eq 0 ]
