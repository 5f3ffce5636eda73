#!/usr/bin/env bash
# Installs what is missing, configures and builds, and prepares the Python environment.
# Safe to run again: each step does nothing when its work is already done.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
cd "$root"

# 1. Debian packages (apt-get update only when something is missing).
mapfile -t wanted < <(grep -v '^\s*#' scripts/packages.txt | grep -v '^\s*$')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq </dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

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
