#!/usr/bin/env bash
# Installs what is missing, configures and builds, and prepares the Python environment.
# Safe to run again: each step does nothing when its work is already done.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
cd "$root"

# 1. Debian packages.
mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
install_missing_packages setup "${wanted[@]}"

# 2. Configure (once; TOLM_CMAKE_CACHE names an initial-cache file of other settings) and build.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DPython3_EXECUTABLE=/usr/bin/python3 ${TOLM_CMAKE_CACHE:+-C "$TOLM_CMAKE_CACHE"} >/dev/null
fi
# The progress lines are dropped; a failed build fails the script.
build_rc=0
cmake --build "$build" -j "${TOLM_JOBS:-$(nproc)}" > "$build/build.log" 2>&1 || build_rc=$?
grep -v '^\[' "$build/build.log" || true
test "$build_rc" -eq 0

# 3. The virtual environment of this build directory, with its package folder on the path.
venv="$build/venv"
if [ ! -x "$venv/bin/python" ]; then
  /usr/bin/python3 -m venv --system-site-packages "$venv"
fi
site="$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')"
echo "$build/python" > "$site/tolm.pth"
