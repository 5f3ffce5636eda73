#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (cmake/sanitize.cmake)
# in a build directory of its own (build-sanitize/, or TOLM_SANITIZE_BUILD_DIR) and runs the
# whole test suite there through scripts/test.sh: the GoogleTest suites, then pytest with the
# sanitizer runtime preloaded into Python. A sanitizer report fails the test that caused it.
# Extra arguments go to pytest.
#
# Not part of scripts/test.sh: it costs a build of its own and runs several times slower.
# Run it before resolving an issue.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"

export TOLM_BUILD_DIR="${TOLM_SANITIZE_BUILD_DIR:-build-sanitize}"
export TOLM_CMAKE_CACHE="$root/cmake/sanitize.cmake"

# Instrumented frames are several times larger, and the tests that nest values thousands of
# levels deep (copied and destroyed recursively) need more than the usual 8 MB of stack.
ulimit -s 65536 2>/dev/null || ulimit -s unlimited 2>/dev/null || true

# The C++ tests report leaks too, except those inside system libraries (sanitize.supp).
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Python: the interpreter is not sanitized, so the runtime is preloaded into it (with
# libstdc++, whose exception handling the runtime intercepts). Objects the interpreter keeps
# until exit are not leaks of ours, so leak checking is off there.
preload="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libstdc++.so)"
export TOLM_PYTEST_PREFIX="env LD_PRELOAD=$preload ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1:check_initialization_order=1"
exec bash "$root/scripts/test.sh" "$@"
