#!/usr/bin/env bash
# Sets everything up, builds, and runs the system's entry point with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/paths.sh"
bash "$root/scripts/setup.sh" >&2
if [ "$#" -eq 0 ]; then
  set -- -c "import tolm, tolm._tolm as m; print(m.__name__)"
fi
exec "$build/venv/bin/python" "$@"
