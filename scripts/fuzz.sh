#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (TKR_FUZZ_SECONDS, default 60) on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# Hashed relative to the checkout, as in build.sh.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
build=${TKR_FUZZ_BUILD_DIR:-build/fuzz}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTKR_FUZZ=ON -DTKR_BUILD_TESTS=OFF >/dev/null
targets=$(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)
if [ -z "$targets" ]; then
  echo "fuzz: no fuzz targets"
  exit 0
fi
cmake --build "$build" -j "$(nproc)" --target $targets
secs=${TKR_FUZZ_SECONDS:-60}
# Each target runs on one core for a fixed time, so as many run at once as
# there are cores; their verdicts are read in order once all have ended.
fuzz_one() {
  local t=$1 corpus="$build/corpus/$1" seeds="fuzz/seeds/${1#fuzz_}"
  mkdir -p "$corpus"
  local args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  local rc=0
  "$build/bin/$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$build/" "${args[@]}" >"$build/$t.log" 2>&1 || rc=$?
  echo $rc >"$build/$t.status"
}
slots=$(nproc)
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  echo "fuzz: $t for ${secs}s"
  rm -f "$build/$t.status"
  fuzz_one "$t" &
done
wait
failed=0
for t in $targets; do
  if [ "$(cat "$build/$t.status" 2>/dev/null)" != 0 ]; then
    echo "fuzz: $t found a failure:"; tail -40 "$build/$t.log"; failed=1
  else
    echo "fuzz: $t passed ($(grep -c '^#' "$build/$t.log" || true) status lines)"
  fi
done
[ $failed -eq 0 ] && echo "fuzz: every target ($(echo $targets | wc -w)) ran clean"
exit $failed
