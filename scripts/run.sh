#!/usr/bin/env bash
# Sets everything up, builds, and runs the system's entry point with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" >&2
if [ "$#" -eq 0 ]; then
  set -- -c "import tolm, tolm._tolm as m; print(m.__name__)"
fi
exec "$root/.venv/bin/python" "$@"
