#!/usr/bin/env bash
# Runs the main program unattended on the sample batch in samples/batch.
# Usage: run-batch.sh <build-dir> <printer>
#
# Called by scripts/run.sh after scripts/ensure-printer.sh has made the printer
# reachable (its exports: CUPS_SERVER, TKR_PRIVATE_CUPS_PID, TKR_PRINT_OUTPUT,
# TKR_PRINT_OUTPUT_DIR). A private print server started there is stopped here
# at the end.
#
# The program prints the batch by its own command line: "-F" (unattended),
# "-P<printer>" (the printer of this run), the documents, "-p" (print) and
# "-q" (close when done). It ends by itself; every wait here is bounded.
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

# 1. The program prints the batch and closes. Without a display it runs on
#    Qt's offscreen platform.
program_status=0
run_program() {
  local pid i
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  fi
  say "printing ${#documents[@]} documents: $program -F -P$printer <documents> -p -q"
  "$program" -F "-P$printer" "${documents[@]}" -p -q &
  pid=$!
  for i in $(seq 1 1200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    say "it did not end within 120 s; asking it to close"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" || program_status=$?
  # A closed main window ends the program with its close result, 1.
  if [ $program_status -eq 1 ]; then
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

# 2. The program ends once CUPS has the jobs; let the printer finish them
#    before a private print server is stopped (bounded).
for i in $(seq 1 600); do
  [ -z "$(timeout 5 lpstat -o "$printer" 2>/dev/null)" ] && break
  sleep 0.1
done
if [ -n "$(timeout 5 lpstat -o "$printer" 2>/dev/null)" ]; then
  say "the printer \"$printer\" still has jobs after 60 s:"
  timeout 5 lpstat -o "$printer" 2>/dev/null | sed 's/^/  /' || true
fi

# 3. What the program says it printed, and where the output went.
config=${XDG_CONFIG_HOME:-$HOME/.config}/TarnwickRovadididi
if [ -f "$config/print.log" ]; then
  say "print.log ($config/print.log) ends with:"
  tail -n "${#documents[@]}" "$config/print.log" | sed 's/^/  /'
fi
if [ -f "$config/error.log" ] && [ -s "$config/error.log" ]; then
  say "error.log ($config/error.log) ends with:"
  tail -n 3 "$config/error.log" | sed 's/^/  /'
fi
say "the output went to ${TKR_PRINT_OUTPUT:-the printer \"$printer\"}"
[ $program_status -eq 0 ]
