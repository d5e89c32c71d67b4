#!/usr/bin/env bash
# One task of a Slurm job array: part SLURM_ARRAY_TASK_ID of PARTS of the
# census of order ORDER, written to OUTDIR.
#   sbatch --array=0-15 tools/slurm/census-part.sh ORDER OUTDIR [PARTS]
# PARTS defaults to SLURM_ARRAY_TASK_COUNT (the array 0-15 is 16 parts); a
# task submitted again alone (--array=9) must name it.  submit-census.sh
# submits the array and the merge with every argument filled in.
#
# In OUTDIR, for part K of M of order N:
#   census-N-part-K-of-M.ckpt  the checkpoint: every finished unit, appended
#                              in place; a task killed, requeued or submitted
#                              again resumes from it and counts each unit once
#   census-N-part-K-of-M.json  the part, written to a name ending in
#                              .JOBID.tmp and renamed once the part has ended
#                              well, so that the merge only sees finished parts
#   census-N-part-K-of-M.lock  held while the part runs (flock)
# A task whose part is already there ends at once, and one whose part is
# running elsewhere fails at once.
#
# The program is $ODLS_CENSUS, else odls-census from PATH; its threads are
# the task's CPUs (--cpus-per-task, else 1).
#SBATCH --job-name=odls-census
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

usage() {
  echo "census-part.sh: $1" >&2
  echo "usage: sbatch --array=0-M1 census-part.sh ORDER OUTDIR [PARTS]" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

[ $# -eq 2 ] || [ $# -eq 3 ] || usage "expected ORDER OUTDIR [PARTS]"
order=$1
outdir=$2
task=${SLURM_ARRAY_TASK_ID:-}
parts=${3:-${SLURM_ARRAY_TASK_COUNT:-}}
is_number "$task" || usage "not a task of a job array (SLURM_ARRAY_TASK_ID='$task')"
is_number "$parts" || usage "PARTS '$parts' is not a number"
is_number "$order" || usage "ORDER '$order' is not a number"
[ "$((10#$task))" -lt "$((10#$parts))" ] ||
  usage "task $task is not one of $parts parts (give PARTS when submitting tasks alone)"
[ -d "$outdir" ] || usage "OUTDIR '$outdir' is not a folder"
order=$((10#$order))
task=$((10#$task))
parts=$((10#$parts))

census=${ODLS_CENSUS:-odls-census}
threads=${SLURM_CPUS_PER_TASK:-1}
is_number "$threads" || threads=1

name="$outdir/census-$order-part-$task-of-$parts"
# One run of a part at a time, on whichever node: a task submitted again
# while the first still runs would only do its work twice.  The lock goes
# with the process that holds it, killed or not.
exec 9>>"$name.lock"
if ! flock --nonblock 9; then
  echo "census-part.sh: part $task/$parts is running elsewhere ($name.lock is held)" >&2
  exit 1
fi
if [ -e "$name.json" ]; then
  echo "census-part.sh: part $task/$parts is already done ($name.json)"
  exit 0
fi
tmp="$name.json.${SLURM_JOB_ID:-$$}.tmp"
trap 'rm -f -- "$tmp"' EXIT

echo "census-part.sh: order $order, part $task/$parts, $threads threads," \
  "job ${SLURM_JOB_ID:-?} on $(hostname -s), restart ${SLURM_RESTART_COUNT:-0}"
"$census" --order "$order" --part "$task/$parts" --threads "$threads" --json \
  --checkpoint "$name.ckpt" >"$tmp"
# On disk before it is named: a node lost after the rename keeps the part.
sync -- "$tmp"
mv -f -- "$tmp" "$name.json"
echo "census-part.sh: part $task/$parts done"
