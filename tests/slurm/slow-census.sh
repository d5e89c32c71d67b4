#!/usr/bin/env bash
# Stands for odls-census in the jobs of cluster_test.sh, which writes a
# program that calls it as
#   slow-census.sh REAL SLOW_TASK PROGRAM-ARGUMENTS...
# (the jobs run with --export=NONE, so nothing comes through the
# environment): runs the program REAL, and for the array task SLOW_TASK,
# on its first run, holds every write (each checkpoint line is one) for
# 3 s under strace, so that the task is sure to be running, with some of
# its units in its checkpoint and not all, when the test cancels it.
set -euo pipefail
real=$1
slow_task=$2
shift 2
if [ "${SLURM_ARRAY_TASK_ID:-}" = "$slow_task" ] && [ "${SLURM_RESTART_COUNT:-0}" = 0 ]; then
  exec strace -f -qq -o /dev/null -e trace=write -e inject=write:delay_exit=3000000 -- "$real" "$@"
fi
exec "$real" "$@"
