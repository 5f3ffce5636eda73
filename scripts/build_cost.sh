#!/usr/bin/env bash
# Measures what a clean build of everything (libraries, the extension modules, tests and
# benchmarks) costs: configure and build in a fresh build directory with ccache off, and
# report the CPU time of the whole build (user + system of every compiler and linker run)
# and its wall time.
#
#   scripts/build_cost.sh [--two-cores | --cores LIST] [--top N] [--keep] [--dir DIR]
#                         [-- cmake options]
#
#   --two-cores  pin the build to cores 0 and 1 (taskset -c 0,1) with two jobs, so that the
#                wall time shows what a small machine waits
#   --cores LIST the same on other cores (taskset's list, "2,3"), one job per core
#   --top N      also list the N costliest build steps (CPU seconds of each compile or link,
#                counted by scripts/step_cpu.sh) and the CPU seconds of each target
#   --keep       keep the build directory (removed by default)
#   --dir DIR    the build directory (default: a new temporary one; it must not exist)
#   after --     extra options for the cmake configure step
# Without --two-cores the build runs TOLM_JOBS jobs (the processor count by default).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"

cores="" top=0 keep=0 dir=""
cmake_extra=()
while (($#)); do
  case "$1" in
    --two-cores) cores="0,1" ;;
    --cores) cores="$2"; shift ;;
    --top) top="$2"; shift ;;
    --keep) keep=1 ;;
    --dir) dir="$2"; shift ;;
    --) shift; cmake_extra=("$@"); break ;;
    *) echo "build_cost: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

if [ -z "$dir" ]; then
  dir="$(mktemp -d "${TMPDIR:-/tmp}/tolm-build-cost.XXXXXX")"
  rmdir "$dir"
fi
if [ -e "$dir" ]; then
  echo "build_cost: $dir exists; a clean build needs a new directory" >&2
  exit 2
fi
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$dir"; fi; }
trap cleanup EXIT

jobs="${TOLM_JOBS:-$(nproc)}"
pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "$cores")
  jobs="$("${pin[@]}" nproc)"
fi
export CCACHE_DISABLE=1

# Every compile and link runs through step_cpu.sh, which notes its CPU time (ccache is off
# anyway).
export TOLM_STEP_CPU_LOG="$dir/step_cpu.log"
build_all() {
  "${pin[@]}" cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPython3_EXECUTABLE=/usr/bin/python3 \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$root/scripts/step_cpu.sh" \
    -DCMAKE_CXX_LINKER_LAUNCHER="$root/scripts/step_cpu.sh" "${cmake_extra[@]}" >/dev/null
  "${pin[@]}" cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 ||
    { grep -v '^\[' "$dir/build.log" >&2; return 1; }
}

# The shell's `time` counts the children it waited for, and every compiler run is one of
# them (through cmake and ninja), so user + sys is the CPU cost of the whole build.
TIMEFORMAT='%R %U %S'
times_out="$( { time build_all 2>&3 ; } 3>&2 2>&1 )"
read -r wall user sys <<<"$times_out"

commit="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
steps="$(grep -c . "$dir/.ninja_log" || true)"
printf 'build_cost: commit %s, %s jobs%s, %s build steps\n' "$commit" "$jobs" \
  "${cores:+ pinned to cores $cores}" "$((steps - 1))"
awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
  printf "cpu_seconds %.0f (user %.0f, sys %.0f)\nwall_seconds %.0f (%d min %d s)\n",
    u + s, u, s, w, int(w / 60), int(w) % 60 }'

if [ "$top" -gt 0 ]; then
  echo "costliest steps (CPU seconds):"
  awk '{ printf "%8.1f  %s\n", $1 + $2, $3 }' "$TOLM_STEP_CPU_LOG" | sort -rn | head -n "$top"
  # The target is the folder before ".dir" in an object's path, or the file linked.
  echo "CPU seconds by target (compiles and link):"
  awk '{ t = $3; if (t ~ /\.dir\//) { sub(/\.dir\/.*/, "", t); sub(/.*\//, "", t) } else sub(/.*\//, "", t)
         cpu[t] += $1 + $2; all += $1 + $2 }
       END { for (t in cpu) printf "%8.1f  %s\n", cpu[t], t; printf "%8.1f  (all steps)\n", all }' \
    "$TOLM_STEP_CPU_LOG" | sort -rn
fi
