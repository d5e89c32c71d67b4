#!/usr/bin/env bash
# Stands for odls-census in the jobs of cluster_test.sh: runs the program
# $ODLS_REAL_CENSUS, and for the array task $ODLS_SLOW_TASK holds every
# write (each checkpoint line is one) for $ODLS_SLOW_WRITE_US microseconds
# under strace, so that the task is sure to be running, with some of its
# units in its checkpoint and not all, when the test cancels it.
set -euo pipefail
real=${ODLS_REAL_CENSUS:?}
if [ "${SLURM_ARRAY_TASK_ID:-}" = "${ODLS_SLOW_TASK:-none}" ] && [ "${SLURM_RESTART_COUNT:-0}" = 0 ]; then
  exec strace -f -qq -o /dev/null -e trace=write \
    -e inject=write:delay_exit="${ODLS_SLOW_WRITE_US:-3000000}" -- "$real" "$@"
fi
exec "$real" "$@"
