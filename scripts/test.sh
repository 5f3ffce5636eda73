#!/usr/bin/env bash
# Sets everything up, builds, checks the include order, and runs every test: GoogleTest
# through CTest, then pytest.
# Exits non-zero when anything fails or when a runner ran no test.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
bash "$root/scripts/setup.sh" || { echo "setup or build failed" >&2; exit 1; }

status=0
# Includes follow the library order (declared in scripts/check_includes.py).
python3 "$root/scripts/check_includes.py" --root "$root" || status=1

ctest --test-dir "$build" -j "${TOLM_JOBS:-$(nproc)}" --output-on-failure --no-tests=error \
  > "$build/ctest.log" 2>&1
ctest_rc=$?
# Failures in full, then the summary lines.
grep -v -E '^ *([0-9]+/[0-9]+ Test +#[0-9]+: .* Passed|Start +[0-9]+:)|^Internal ctest' "$build/ctest.log" | sed '/^$/d' | tail -n 40
[ "$ctest_rc" -eq 0 ] || status=1

cd "$root"
# TOLM_PYTEST_PREFIX: a command put before the interpreter (scripts/sanitize.sh sets one).
read -ra prefix <<<"${TOLM_PYTEST_PREFIX:-}"
"${prefix[@]}" "$build/venv/bin/python" -m pytest -q -p no:cacheprovider "$@"
pytest_rc=$?
# 5 means pytest collected nothing: that is a failure here too.
[ "$pytest_rc" -eq 0 ] || status=1
exit "$status"
