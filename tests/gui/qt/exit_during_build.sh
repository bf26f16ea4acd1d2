#!/bin/sh
# The real window, on a virtual X display, from a copy of its program folder whose build lock
# another process holds (flock(1), as a second build would): "Собрать из папки программы" is
# clicked, the window must draw that it waits, and "Выход" must then end the program, status 0,
# with nothing merged, staged or changed.
# Needs xvfb-run, xdotool and ImageMagick (`make test` installs them).
# Usage: exit_during_build.sh PROGRAM PATCH_FOLDER
set -eu

if [ "${1:-}" = "--on-display" ]; then
  work=$2
  app=
  holder=
  # flock(1) holds the lock while its command runs; both go.
  release() {
    [ -n "$holder" ] || return 0
    pkill -P "$holder" 2>/dev/null || true
    kill "$holder" 2>/dev/null || true
    holder=
  }
  fail() {
    echo "exit_during_build: $1" >&2
    [ -n "$app" ] && kill "$app" 2>/dev/null
    release
    exit 1
  }
  # Evaluates CONDITION every 0.2 s, for at most SECONDS.
  wait_until() {
    tries=$(($2 * 5))
    until eval "$1"; do
      tries=$((tries - 1))
      [ "$tries" -gt 0 ] || return 1
      sleep 0.2
    done
  }
  # Whether the window shows anything where Label1 and Label2 stand (16,472 to 275,485).
  labels_drawn() {
    import -window "$window" "$work/window.png" 2>/dev/null &&
      [ "$(convert "$work/window.png" -crop 259x13+16+472 -format "%[fx:standard_deviation>0.01]" \
        info:)" = 1 ]
  }

  cd "$work/program"
  flock --nonblock --close Temp.lock sleep 600 &
  holder=$!
  sleep 0.5
  kill -0 "$holder" 2>/dev/null || fail "the lock could not be taken"
  ./sheafwright &
  app=$!
  wait_until 'xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1' 20 ||
    fail "the window did not appear"
  window=$(xdotool search --onlyvisible --pid "$app" | head -n 1)
  sleep 1
  ! labels_drawn || fail "the labels show something before any build"
  # Button1, "Собрать из папки программы": left 266, top 408, 249 x 25.
  xdotool mousemove --window "$window" 390 420 click 1
  wait_until labels_drawn 10 || fail "the window did not draw that the build waits"
  kill -0 "$app" 2>/dev/null || fail "the window ended by itself"
  # Button3, "Выход": left 440, top 472, 75 x 25.
  xdotool mousemove --window "$window" 477 484 click 1
  status=0
  wait_until '! kill -0 "$app" 2>/dev/null' 20 || fail "the program did not end after Выход"
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  release
  exit 0
fi

program=$1 patches=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/program"
cp "$program" "$work/program/"
cp -r "$patches" "$work/program/Patches"
count=$(ls "$work/program/Patches" | wc -l)
merged="VadaZidid ($count).vkp"
printf 'an earlier build\r\n' >"$work/program/$merged"

xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --on-display "$work"

# Nothing merged, staged or changed: the earlier merged file as it was, the staging folder empty.
[ "$(cat "$work/program/$merged")" = "$(printf 'an earlier build\r\n')" ] ||
  { echo "exit_during_build: the earlier merged file changed" >&2; exit 1; }
extra=$(ls "$work/program" | grep -v -x -e Patches -e Temp -e Temp.lock -e "$merged" \
  -e sheafwright -e root.sf || true)
[ -z "$extra" ] || { echo "exit_during_build: left behind: $extra" >&2; exit 1; }
if [ -d "$work/program/Temp" ] && [ -n "$(ls -A "$work/program/Temp")" ]; then
  echo "exit_during_build: the staging folder holds copies" >&2
  exit 1
fi
