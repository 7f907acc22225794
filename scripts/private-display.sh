# Sourced by the scripts that run the real programs on a screen of their own, beside
# silent-sound.sh: a private Xvfb server, a window manager on it, and a way to find the
# programs' windows by their titles (xdotool).
#   start_private_display <folder> [WxH]  starts Xvfb (1280x1024 by default) on a display number
#                                         drawn at random from a wide range, with a cookie of its
#                                         own; exports DISPLAY and XAUTHORITY (<folder>/Xauthority),
#                                         sets XVFB_PID; false, saying why on stderr, when Xvfb or
#                                         xauth is not installed or the server did not start
#   start_window_manager                  openbox on that display, once it manages windows;
#                                         sets WM_PID; false when openbox is not installed or
#                                         did not come up
#   stop_window_manager, stop_private_display
#   windows                               the visible windows, one "id title" a line; false
#                                         when the look failed (nothing listed then)
#   window_titled <title> <seconds> [check]
#                                         the id of the visible window with this title once it
#                                         is there, trying for <seconds> while the command
#                                         `check` (if given) succeeds; empty when it never came
#   type_into <window id> <key or :text>...
#                                         focuses the window, as a click on it does, and types:
#                                         each word a key (xdotool's names), or text after a colon
# A caller that skips where no X server can be had asks `command -v Xvfb` itself: Xvfb there
# but not starting is a fault, not a reason to skip.
#
# Why a number of its own and a cookie: a server's lock file, socket and abstract socket are
# not released in one step, so the lowest free number (what Xvfb takes by itself) is often the
# one another test's server is just giving up, and a client could reach that server on its way
# out, or the next test's. Numbers drawn from 30000 make that unlikely; the cookie makes it
# loud: every program started here carries XAUTHORITY, and any other server refuses it
# ("Invalid MIT-MAGIC-COOKIE-1 key", "Authorization required").
start_private_display() {
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; return 1; }
  command -v xauth >/dev/null || { echo "xauth is not installed (Xvfb is)" >&2; return 1; }
  local folder=$1 number cookie attempt
  export XAUTHORITY=$folder/Xauthority
  for attempt in 1 2 3 4 5 6 7 8; do
    number=$((1000 + $(od -An -N4 -tu4 /dev/urandom) % 30000))
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    rm -f "$XAUTHORITY" "$folder/display"
    xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" 2>>"$folder/xvfb.log" || {
      echo "xauth could not write $XAUTHORITY" >&2; return 1; }
    # With -displayfd the server writes its number once it takes connections. -noreset: a
    # server resets itself whenever its last client leaves, and a client connecting meanwhile
    # (the program under test, while a window look ends) is turned away: "could not connect".
    Xvfb ":$number" -displayfd 3 -auth "$XAUTHORITY" -noreset -screen 0 "${2:-1280x1024}x24" -nolisten tcp \
        3>"$folder/display" >/dev/null 2>>"$folder/xvfb.log" &
    XVFB_PID=$!
    # Generous: on a loaded machine a server can take seconds to come up. One that ends
    # at once found its number taken: the next try draws another.
    for _ in $(seq 1200); do
      if [ -s "$folder/display" ]; then
        export DISPLAY=":$number"
        return 0
      fi
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  done
  echo "Xvfb did not start (after $attempt tries); its last words:" >&2
  tail -5 "$folder/xvfb.log" >&2
  return 1
}
stop_private_display() {
  stop_window_manager
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

start_window_manager() {
  command -v openbox >/dev/null || return 1
  # A window mapped while openbox is still taking over the screen can be left in a frame it
  # never shows (seen on a loaded machine): nothing starts before it says it is up.
  local ready
  ready=$(mktemp -u)
  openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 600); do
    [ -e "$ready" ] && { rm -f "$ready"; return 0; }
    kill -0 "$WM_PID" 2>/dev/null || break
    sleep 0.05
  done
  stop_window_manager
  return 1
}
stop_window_manager() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null && wait "$WM_PID" 2>/dev/null
  WM_PID=
}

# Titles are compared here: xdotool's own search reads only the old-style title, which a
# window without a caption of its own lacks.
# One look is one xdotool: the search, then each found window's geometry (six lines, its id
# the first) and then each one's title, in the same order. A window that goes between the
# two lists makes them differ in length: that look finds nothing and the next one is taken.
windows() {
  timeout 20 xdotool search --onlyvisible --name '' getwindowgeometry --shell %@ getwindowname %@ 2>/dev/null |
    awk '!titles && NR % 6 == 1 && sub(/^WINDOW=/, "") { id[n++] = $0; next }
         !titles && NR % 6 != 1 { next }
         { titles = 1; title[t++] = $0 }
         END { if (t != n || n == 0) exit 1; for (i = 0; i < n; i++) print id[i], title[i] }'
}
# Polled at a modest pace: each look asks the X server, which the program under test needs too.
window_titled() {  # window_titled <title> <seconds> [check]
  local deadline=$((SECONDS + $2)) w
  while [ $SECONDS -lt $deadline ] && { [ -z "${3:-}" ] || $3; }; do
    w=$(windows | awk -v t="$1" '{ id = $1; sub(/^[0-9]+ /, "") } $0 == t { print id; exit }')
    [ -n "$w" ] && { echo "$w"; return; }
    sleep 0.25
  done
}
type_into() {  # type_into <window id> <key or :text>...
  local w=$1 k
  shift
  timeout 10 xdotool windowfocus --sync "$w" 2>/dev/null
  for k in "$@"; do
    case $k in
      :*) xdotool type --delay 50 "${k#:}" ;;
      *) xdotool key --clearmodifiers "$k" ;;
    esac
    sleep 0.2
  done
}
