#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build directory of their own, then runs every target for
# the given number of seconds (60 by default), TOLM_JOBS targets at a time.
#
#   bash scripts/fuzz.sh [seconds]
#
# The build directory is build-fuzz/ (or $TOLM_FUZZ_BUILD_DIR). Each target starts from
# fuzz/seeds/<target>/ and keeps what it learns in <build>/corpus/<target>/; an input that
# fails is written to <build>/findings/<target>/ and the script then exits non-zero. The
# compiler (Debian's clang-19 with its runtime libraries) is installed when missing; the
# ordinary build never needs it.
set -euo pipefail
seconds="${1:-60}"
TOLM_BUILD_DIR="${TOLM_FUZZ_BUILD_DIR:-build-fuzz}"
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
jobs="${TOLM_JOBS:-$(nproc)}"

install_missing_packages fuzz clang-19 libclang-rt-19-dev

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++-19 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTOLM_BUILD_TESTS=OFF -DTOLM_BUILD_BENCHMARKS=OFF -DTOLM_BUILD_FUZZERS=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
fi
cmake --build "$build" -j "$jobs" --target fuzz-targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_target() {
  local name="$1"
  local corpus="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  local dirs=("$corpus")
  [ -d "$root/fuzz/seeds/$name" ] && dirs+=("$root/fuzz/seeds/$name")
  local rc=0
  "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/" -print_final_stats=1 "${dirs[@]}" \
    > "$build/$name.log" 2>&1 || rc=$?
  echo "$rc" > "$build/$name.rc"
}
names=()
for source in "$root"/fuzz/*_fuzz.cc; do
  name="$(basename "$source" .cc)"
  names+=("$name")
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_target "$name" &
done
wait
failed=0
for name in "${names[@]}"; do
  if [ "$(cat "$build/$name.rc")" = 0 ]; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$name.log" | grep -o '[0-9]*$' || true)"
    echo "fuzz: $name: ${runs:-?} runs, nothing found"
  else
    echo "fuzz: $name: FOUND a fault (log $build/$name.log, input in $build/findings/$name/)"
    failed=1
  fi
done
exit "$failed"
