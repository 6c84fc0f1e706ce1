#!/usr/bin/env bash
# Runs the main program unattended on the sample batch in samples/batch.
# Usage: run-batch.sh <build-dir> <printer>
#
# Called by scripts/run.sh after scripts/ensure-printer.sh has made the printer
# reachable (its exports: CUPS_SERVER, TKR_PRIVATE_CUPS_PID, TKR_PRINT_OUTPUT,
# TKR_PRINT_OUTPUT_DIR). A private print server started there is stopped here
# at the end.
#
# The program has no print pass yet: it is started in unattended mode with the
# batch on its command line, shown the printer, and closed. It prints nothing
# until its print pass is built; this script never prints by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $0 <build-dir> <printer>" >&2
  exit 2
fi
build=$1
printer=$2
batch=$PWD/samples/batch
program=$(realpath -m "$build/bin/TarnwickRovadididi")

say() { echo "run-batch: $*"; }

stop_private_print_server() {
  local pid=${TKR_PRIVATE_CUPS_PID:-} i state
  [ -n "$pid" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then kill -TERM "$pid" 2>/dev/null || return 0
  else sudo kill -TERM "$pid" 2>/dev/null || return 0; fi
  for i in $(seq 1 100); do
    state=$(ps -o stat= -p "$pid" 2>/dev/null || true)
    if [ -z "$state" ] || [ "${state:0:1}" = Z ]; then
      say "stopped the private print server"
      return 0
    fi
    sleep 0.1
  done
  if [ "$(id -u)" -eq 0 ]; then kill -KILL "$pid" 2>/dev/null || true
  else sudo kill -KILL "$pid" 2>/dev/null || true; fi
}
trap stop_private_print_server EXIT

shopt -s nullglob
documents=("$batch"/*)
shopt -u nullglob
if [ ${#documents[@]} -eq 0 ]; then
  say "the sample batch folder $batch is empty"
  exit 1
fi

# 1. The program, unattended ("-F": no questions, no second-instance check).
#    Without a display it runs on Qt's offscreen platform. It closes on a
#    close request (SIGTERM), sent once its window is up: its instance socket
#    appears when it listens. Every wait is bounded.
program_status=0
run_program() {
  local sockets pid i
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then sockets=$XDG_RUNTIME_DIR/TarnwickRovadididi/instances
  else sockets=${XDG_CACHE_HOME:-$HOME/.cache}/TarnwickRovadididi/instances; fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  fi
  say "starting $program unattended"
  "$program" -F "${documents[@]}" &
  pid=$!
  for i in $(seq 1 300); do
    [ -S "$sockets/$pid.sock" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    say "closing it (close request)"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      say "it did not close within 30 s of the close request; ending it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  wait "$pid" || program_status=$?
  # A closed main window ends the program with its close result, 1.
  if [ $program_status -eq 1 ]; then
    say "the program started and closed cleanly"
    program_status=0
  else
    say "the program ended with status $program_status (a clean close ends with 1)"
  fi
}

if [ ! -x "$program" ]; then
  say "the main program is not built ($program is missing)"
  exit 1
fi
run_program

# 2. Printing the batch is the program's own print pass, which is not built
#    yet: nothing is sent to the printer behind the program's back.
say "the program does not print its list yet (no print pass): nothing was sent to \"$printer\""
[ $program_status -eq 0 ]
