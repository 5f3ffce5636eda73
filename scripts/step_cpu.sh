#!/usr/bin/env bash
# Compiler and linker launcher of scripts/build_cost.sh: runs one build step and appends a
# line "<user seconds> <system seconds> <output file>" to $TOLM_STEP_CPU_LOG, so that the
# cost of each step is known even when the machine is busy (its wall time is not).
out="?" prev=""
for arg in "$@"; do
  [ "$prev" = "-o" ] && out="$arg"
  prev="$arg"
done
TIMEFORMAT="%U %S ${out//%/%%}"
# The step's own error output goes to fd 3 (the launcher's stderr); only `time`'s line
# reaches the log.
{ time "$@" 2>&3; } 3>&2 2>>"${TOLM_STEP_CPU_LOG:?}"
