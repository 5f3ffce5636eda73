# Sourced by the scripts: the checkout's root and the build directory (TOLM_BUILD_DIR, a
# path relative to the root or absolute; build/ by default), both absolute. TOLM_JOBS, when
# set, bounds the parallel jobs of the build and of CTest (the processor count by default).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOLM_BUILD_DIR:-build}"
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac
