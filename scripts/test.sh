#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${TKR_TEST_BUILD_DIR:-build/test}
# The benchmark programs that no test runs are left out: they are timed in a
# release build, and a sanitized one is only slower to make.
bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DTKR_SANITIZE=ON -DTKR_BUILD_BENCHMARKS=OFF

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
status=0
summary=$(mktemp)
(cd "$build" && ctest -j "$(nproc)" --output-on-failure --timeout 600) 2>&1 | tee "$summary" || status=$?

# The fuzz targets need clang's libFuzzer; each runs for a bounded time.
if [ $status -eq 0 ] && [ "${TKR_SKIP_FUZZ:-0}" != 1 ]; then
  bash scripts/fuzz.sh || status=$?
fi
# The suite's closing line once more, so that it ends the output.
grep -E '^[0-9]+% tests passed' "$summary" | tail -1 || true
rm -f "$summary"
exit $status
