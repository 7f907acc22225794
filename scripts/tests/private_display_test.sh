#!/usr/bin/env bash
# The private X displays the picture tests and the start-and-quit test run on
# (scripts/private-display.sh):
#   1. two live at once, each with its own number and cookie: an X client (xdpyinfo, xdotool)
#      gets into its own server, and is refused, with an authorisation error, by the other
#      server, whether it carries no cookie, its own server's cookie, or its own server's
#      cookie under the other server's number (what a client finds when its number has been
#      taken by another test's server); and a server that does not reset when its last
#      client leaves (a client connecting meanwhile would be turned away);
#   2. Xvfb installed but not starting fails a caller (exit 1), never skips it (77); only a
#      machine without Xvfb skips; the start-and-quit test fails likewise when its sound
#      server does not start.
#   private_display_test.sh <source root>
set -uo pipefail
ROOT=$(cd "$1" && pwd)
for tool in Xvfb xauth xdpyinfo xdotool; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/setup-deps)"; exit 1; }
done
. "$ROOT/scripts/private-display.sh"

WORK=$(mktemp -d)
A_PID= B_PID=
cleanup() {
  for pid in $A_PID $B_PID; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# ---- 1. two servers, two cookies ----
mkdir -p "$WORK/a" "$WORK/b" "$WORK/home"
start_private_display "$WORK/a" 640x480 || { echo "FAILED: server A did not start"; exit 1; }
A_PID=$XVFB_PID A_DISPLAY=$DISPLAY A_AUTH=${XAUTHORITY:-}
start_private_display "$WORK/b" 640x480 || { echo "FAILED: server B did not start"; exit 1; }
B_PID=$XVFB_PID B_DISPLAY=$DISPLAY B_AUTH=${XAUTHORITY:-}
XVFB_PID=
echo "server A on $A_DISPLAY, server B on $B_DISPLAY"
[ "$A_DISPLAY" != "$B_DISPLAY" ] || fail "both servers on $A_DISPLAY"

# A's cookie, written for B's number.
cookie=$( [ -n "$A_AUTH" ] && xauth -f "$A_AUTH" list 2>/dev/null | awk '{ print $3; exit }')
[ -n "$cookie" ] || { fail "server A has no cookie"; cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n'); }
xauth -q -f "$WORK/relabelled" add "$B_DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null

client() {  # client <Xauthority file> <display> <program...>: its output; its status
  local auth=$1 display=$2
  shift 2
  env -i PATH="$PATH" HOME="$WORK/home" XAUTHORITY="$auth" DISPLAY="$display" timeout 30 "$@" 2>&1
}
REFUSED='Authorization required|Invalid MIT-MAGIC-COOKIE-1 key|No protocol specified'
# (the client's cookie file, the display it asks for, whether it gets in)
CASES=(
  "$A_AUTH $A_DISPLAY in"
  "$B_AUTH $B_DISPLAY in"
  "$A_AUTH $B_DISPLAY refused"
  "$B_AUTH $A_DISPLAY refused"
  "$WORK/relabelled $B_DISPLAY refused"
  "$WORK/none $B_DISPLAY refused"
)
for program in "xdpyinfo" "xdotool getdisplaygeometry"; do
  for c in "${CASES[@]}"; do
    read -r auth display want <<<"$c"
    [ -n "$want" ] || { want=$display display=$auth auth=; }  # no cookie file at all
    out=$(client "$auth" "$display" $program)
    status=$?
    what="$program on $display with the cookie file ${auth:-(none)}"
    if [ "$want" = in ]; then
      if [ $status -eq 0 ]; then echo "got in as it should: $what"; else fail "$what was refused: $out"; fi
    elif [ $status -eq 0 ]; then
      fail "$what got in"
    elif ! grep -Eq "$REFUSED" <<<"$out"; then
      fail "$what failed without an authorisation error: $out"
    else
      echo "refused as it should be: $what ($(grep -Eo "$REFUSED" <<<"$out" | head -1))"
    fi
  done
done

# A server outlives its clients. An X server resets itself whenever its last client leaves,
# and a client connecting meanwhile is turned away ("could not connect to display"): the
# program under test while a window look ends. What a client leaves on the root window is
# still there for the next one only where the server did not reset.
for tool in xprop; do command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup-deps)"; done
client "$A_AUTH" "$A_DISPLAY" xprop -root -f TONVALE_TEST_MARK 8s -set TONVALE_TEST_MARK left >/dev/null
sleep 0.5  # the server notices the client has gone
if out=$(client "$A_AUTH" "$A_DISPLAY" xprop -root TONVALE_TEST_MARK) && grep -q '"left"' <<<"$out"; then
  echo "as it should be: the server kept what its last client left"
else
  fail "the server reset when its last client left: $out"
fi
kill "$A_PID" "$B_PID" 2>/dev/null
wait "$A_PID" "$B_PID" 2>/dev/null
A_PID= B_PID=

# ---- 2. a server that does not start fails the caller; no Xvfb skips it ----
stub() {  # stub <folder> <name>...: programs that end at once with status 1
  mkdir -p "$1"
  local dir=$1
  shift
  for name in "$@"; do printf '#!/bin/sh\necho "$0: cannot start" >&2\nexit 1\n' >"$dir/$name"; chmod +x "$dir/$name"; done
}
# A failing Xvfb, and stand-ins for the other tools the start-and-quit test asks for (it
# reaches none of them when the display fails first).
stub "$WORK/deadx" Xvfb xdotool pulseaudio parec
# The real X server, but a sound server that ends at once.
stub "$WORK/deadsound" pulseaudio parec
# A machine without Xvfb: what the script needs up to its look for it, and not Xvfb.
mkdir "$WORK/nox"
for name in bash sh env dirname mktemp rm cat true; do ln -s "$(command -v "$name")" "$WORK/nox/$name"; done
STARTQUIT="$ROOT/student/app/tests/startquit_test.sh /bin/true /bin/true"
ON_DISPLAY="$ROOT/scripts/on-private-display 640x480 true"
# (PATH, the command, the exit status it must end with)
RUNS=(
  "$WORK/deadx:$PATH|$ON_DISPLAY|1"
  "$WORK/nox|$ON_DISPLAY|77"
  "$WORK/deadx:$PATH|$STARTQUIT|1"
  "$WORK/deadsound:$PATH|$STARTQUIT|1"
  "$PATH|$ON_DISPLAY|0"
)
for r in "${RUNS[@]}"; do
  IFS='|' read -r path command want <<<"$r"
  out=$(env PATH="$path" HOME="$WORK/home" $command 2>&1 </dev/null)
  status=$?
  what="${command#"$ROOT/"} with ${path%%:*} first on PATH"
  [ "$path" = "$PATH" ] && what="${command#"$ROOT/"} as it is"
  if [ "$status" -ne "$want" ]; then
    fail "$what ended with $status, not $want: $out"
  else
    echo "as it should be: $what ended with $status ($(tail -1 <<<"$out"))"
  fi
done

echo "$(( ${#CASES[@]} * 2 + 1 + ${#RUNS[@]} - failures )) passed, $failures failed"
[ $failures -eq 0 ]
