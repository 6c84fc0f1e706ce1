#!/usr/bin/env bash
# Installs what is missing, builds, makes sure a print server with a virtual
# PDF printer is reachable, and runs the main program unattended on the
# sample batch in samples/batch.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTKR_BUILD_TESTS=OFF
source scripts/ensure-printer.sh
exec bash scripts/run-batch.sh build/release "$TKR_PRINTER"
