#!/usr/bin/env bash
# Runs the main program unattended on the sample batch in samples/batch.
# Usage: run-batch.sh <build-dir> <printer>
#
# Called by scripts/run.sh after scripts/ensure-printer.sh has made the printer
# reachable (its exports: CUPS_SERVER, TKR_PRIVATE_CUPS_PID, TKR_PRINT_OUTPUT,
# TKR_PRINT_OUTPUT_DIR). A private print server started there is stopped here
# once the batch has printed.
#
# The program has no print pass yet: it is started in unattended mode and
# closed, and the batch is sent to the printer with lp, one job a document, so
# the run shows the printer path end to end. Once the program prints the batch
# itself, step 2 gives way to it.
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
  else sockets=${TMPDIR:-/tmp}/TarnwickRovadididi-$(id -u)/instances; fi
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  fi
  say "starting $program unattended"
  "$program" -F &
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

if [ -x "$program" ]; then
  run_program
else
  say "the main program is not built yet ($program is missing);"
  say "the sample batch goes to the printer with lp alone"
fi

# 2. The sample batch to the printer, one job a document, and a bounded wait
#    until the printer has taken all of them.
started=$(date +%s)
ids=()
for doc in "${documents[@]}"; do
  out=$(LC_ALL=C lp -d "$printer" -t "$(basename "$doc")" -- "$doc")
  id=$(sed -n 's/^request id is \([^ ]*\).*/\1/p' <<<"$out")
  say "sent $(basename "$doc") to \"$printer\" (job ${id:-?})"
  [ -n "$id" ] && ids+=("$id")
done

pending=1
for i in $(seq 1 600); do
  if [ -z "$(LC_ALL=C lpstat -o "$printer" 2>/dev/null || true)" ]; then pending=0; break; fi
  sleep 0.2
done
if [ $pending -ne 0 ]; then
  say "the printer still has jobs after 2 minutes:"
  LC_ALL=C lpstat -o "$printer" || true
  exit 1
fi

# A job the printer could not handle leaves the queue too: check each state.
failed=0
for id in "${ids[@]}"; do
  if LC_ALL=C lpstat -W completed -o "$printer" 2>/dev/null | grep -q "^$id "; then :; else
    say "job $id did not complete"
    failed=1
  fi
done

say "the sample batch printed; output: ${TKR_PRINT_OUTPUT:-printer \"$printer\"}"
if [ -n "${TKR_PRINT_OUTPUT_DIR:-}" ] && [ -d "$TKR_PRINT_OUTPUT_DIR" ]; then
  # cups-pdf writes the file a moment after the job is marked complete.
  sleep 1
  find "$TKR_PRINT_OUTPUT_DIR" -maxdepth 1 -type f -newermt "@$started" -printf '  %p\n' | sort
fi
[ $failed -eq 0 ] && [ $program_status -eq 0 ]
