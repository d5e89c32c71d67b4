#!/usr/bin/env bash
# One task of a Slurm job array: part SLURM_ARRAY_TASK_ID of PARTS of the
# census of order ORDER, run by the program PROGRAM (odls-census), written
# to OUTDIR.
#   sbatch --array=0-15 tools/slurm/census-part.sh [--no-lock] PROGRAM ORDER OUTDIR [PARTS]
# PARTS defaults to SLURM_ARRAY_TASK_COUNT (the array 0-15 is 16 parts); a
# task submitted again alone (--array=9) must name it.  submit-census.sh
# submits the array and the merge with every argument filled in.  The
# program is an argument, not a variable of the environment, so that the
# job runs the same with `sbatch --export=NONE`; give it as an absolute
# path that the nodes reach.
#
# In OUTDIR, for part K of M of order N:
#   census-N-part-K-of-M.ckpt  the checkpoint: every finished unit, appended
#                              in place; a task killed, requeued or submitted
#                              again resumes from it and counts each unit once
#   census-N-part-K-of-M.json  the part, written to a name ending in
#                              .JOBID.tmp and renamed once the part has ended
#                              well, so that the merge only sees finished parts
#   census-N-part-K-of-M.lock  held while the part runs (flock: the shared
#                              file system must honour it across nodes)
# A task whose part is already there ends at once, and one whose part is
# running elsewhere fails at once.  On a file system without flock (Lustre
# mounted without -o flock) the task fails at once saying so; --no-lock
# runs it without the lock, which is safe only while no part is submitted
# again before its last run has ended (submit-census.sh --no-lock sees to
# that).  A part file that does not read as a
# part (empty, its last line cut, a header of another order or part, fewer
# or more unit lines than its header counts) is no part done: it is
# reported, moved aside to census-N-part-K-of-M.json.bad, and the part runs
# again, from its checkpoint.
#
# The program's threads are the task's CPUs (--cpus-per-task, else 1).
#SBATCH --job-name=odls-census
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

usage() {
  echo "census-part.sh: $1" >&2
  echo "usage: sbatch --array=0-M1 census-part.sh [--no-lock] PROGRAM ORDER OUTDIR [PARTS]" >&2
  echo "       census-part.sh --check FILE ORDER K/M" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

# Why FILE does not read as part PART (K/M) of the census of order ORDER;
# nothing when it does: a whole header line that names the order and the
# part and counts U units, then U lines, the last one ended.  It reads the
# header line and counts the lines (one pass over the file, as fast as the
# disk); odls-census --merge checks every unit.  Also run alone, by
# submit-census.sh (a job script runs as a copy in Slurm's spool, with no
# file beside it to share a function with):
#   census-part.sh --check FILE ORDER K/M
# prints why FILE does not read as part K/M of order ORDER and exits 1, or
# exits 0 in silence when it does.
part_problem() {
  local file=$1 order=$2 part=$3 header="" lines units
  if [ ! -s "$file" ]; then
    echo "it is empty"
  elif [ -n "$(tail -c 1 -- "$file")" ]; then
    echo "its last line is cut"
  elif ! IFS= read -r header <"$file" || [[ $header != "{\"order\":$order,"*"}" ]] ||
    [[ $header != *"\"part\":\"$part\""[,\}]* ]] || ! [[ $header =~ \"units\":([0-9]+)[,}] ]]; then
    echo "its first line is not the header of part $part of order $order"
  else
    units=${BASH_REMATCH[1]}
    lines=$(wc -l <"$file")
    [ "$lines" -eq "$((10#$units + 1))" ] ||
      echo "it holds $((lines - 1)) unit lines where its header counts $units"
  fi
}

if [ "${1:-}" = --check ]; then
  [ $# -eq 4 ] || usage "--check takes FILE ORDER K/M"
  problem=$(part_problem "$2" "$3" "$4")
  [ -z "$problem" ] || {
    echo "$problem"
    exit 1
  }
  exit 0
fi

lock=yes
if [ "${1:-}" = --no-lock ]; then
  lock=no
  shift
fi
[ $# -eq 3 ] || [ $# -eq 4 ] || usage "expected PROGRAM ORDER OUTDIR [PARTS]"
census=$1
order=$2
outdir=$3
task=${SLURM_ARRAY_TASK_ID:-}
parts=${4:-${SLURM_ARRAY_TASK_COUNT:-}}
if [ ! -x "$census" ] || [ -d "$census" ]; then
  usage "PROGRAM '$census' is not an executable file"
fi
is_number "$task" || usage "not a task of a job array (SLURM_ARRAY_TASK_ID='$task')"
is_number "$parts" || usage "PARTS '$parts' is not a number"
is_number "$order" || usage "ORDER '$order' is not a number"
[ "$((10#$task))" -lt "$((10#$parts))" ] ||
  usage "task $task is not one of $parts parts (give PARTS when submitting tasks alone)"
[ -d "$outdir" ] || usage "OUTDIR '$outdir' is not a folder"
order=$((10#$order))
task=$((10#$task))
parts=$((10#$parts))

threads=${SLURM_CPUS_PER_TASK:-1}
is_number "$threads" || threads=1

name="$outdir/census-$order-part-$task-of-$parts"
# One run of a part at a time, on whichever node: a task submitted again
# while the first still runs would only do its work twice.  The lock goes
# with the process that holds it, killed or not.
if [ "$lock" = yes ]; then
  exec 9>>"$name.lock"
  locked=0
  flock --nonblock --conflict-exit-code 75 9 || locked=$?
  if [ "$locked" -eq 75 ]; then
    echo "census-part.sh: part $task/$parts is running elsewhere ($name.lock is held)" >&2
    exit 1
  elif [ "$locked" -ne 0 ]; then
    echo "census-part.sh: cannot lock $name.lock: the file system does not take flock" \
      "locks (Lustre: mount it with -o flock, or submit with --no-lock)" >&2
    exit 1
  fi
fi
if [ -e "$name.json" ]; then
  problem=$(part_problem "$name.json" "$order" "$task/$parts")
  if [ -z "$problem" ]; then
    echo "census-part.sh: part $task/$parts is already done ($name.json)"
    exit 0
  fi
  echo "census-part.sh: $name.json does not read as part $task/$parts: $problem;" \
    "moved to $name.json.bad, running the part again" >&2
  mv -f -- "$name.json" "$name.json.bad"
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
