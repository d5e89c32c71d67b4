#!/usr/bin/env bash
# Submits the census of order ORDER as a Slurm job array of PARTS parts
# (census-part.sh) and the merge job that waits for the whole array
# (census-merge.sh, --dependency=afterok), writing into OUTDIR:
#   tools/slurm/submit-census.sh [--program PROGRAM] [--no-lock] ORDER PARTS OUTDIR [SBATCH OPTION...]
# e.g.
#   tools/slurm/submit-census.sh 9 64 "$HOME/census-9" --partition=long --time=2:00:00
# The SBATCH OPTIONs go to both jobs (--export=NONE included: the jobs take
# everything they need as arguments).  Only the parts without a finished
# part file in OUTDIR are submitted: after a task failed or was cancelled
# (the merge is then cancelled too), the same command submits those parts
# again, each resuming from its checkpoint, with a new merge.  A part file
# that does not read as a part is named on standard error and its part
# submitted again (the task moves the file aside).  Prints
#   array JOBID PARTS-SUBMITTED
#   merge JOBID
# and the folder's layout is in census-part.sh.  The array's indices run to
# PARTS - 1, which Slurm's MaxArraySize (1001 unless slurm.conf says
# otherwise) must exceed: more parts are refused here, before anything is
# submitted.  The program is PROGRAM, else $ODLS_CENSUS, else odls-census
# from PATH, found here and passed to the jobs as an absolute path (OUTDIR
# and the program must be reachable from the compute nodes under the same
# path, on a shared file system that honours flock across nodes).  With
# --no-lock the tasks run without their part's lock (a file system without
# flock), and nothing is submitted while a job of a census of this order
# (odls-census-ORDER) is still queued or running, so that no two runs of a
# part overlap.
set -euo pipefail

usage() {
  echo "submit-census.sh: $*" >&2
  echo "usage: submit-census.sh [--program PROGRAM] [--no-lock] ORDER PARTS OUTDIR [SBATCH OPTION...]" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

census=${ODLS_CENSUS:-odls-census}
lock=()
while [ $# -gt 0 ]; do
  case $1 in
    --program)
      [ $# -ge 2 ] || usage "--program needs a PROGRAM"
      census=$2
      shift 2
      ;;
    --no-lock)
      lock=(--no-lock)
      shift
      ;;
    *) break ;;
  esac
done
[ $# -ge 3 ] || usage "expected ORDER PARTS OUTDIR"
order=$1
parts=$2
outdir=$3
shift 3
is_number "$order" || usage "ORDER '$order' is not a number"
if ! is_number "$parts" || [ "$((10#$parts))" -lt 1 ]; then
  usage "PARTS '$parts' is not a number from 1"
fi
order=$((10#$order))
parts=$((10#$parts))
[ -n "$outdir" ] || usage "OUTDIR is empty"
# sbatch reads % in --output as a pattern, and a newline would split the
# lines printed here.
case $outdir in
  *%* | *$'\n'*) usage "OUTDIR '$outdir' holds a '%' or a newline" ;;
esac

here=$(cd -- "$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")" && pwd -P)
resolved=$(command -v -- "$census") || usage "no program '$census' (give --program PROGRAM)"
census=$(readlink -f -- "$resolved")
if [ ! -x "$census" ] || [ -d "$census" ]; then
  usage "'$census' is not an executable file"
fi
# sbatch refuses an array index from MaxArraySize up, after the parts
# before it might have been submitted in another call: refused here whole.
max_array=$(scontrol show config 2>/dev/null | sed -n 's/^MaxArraySize *= *\([0-9]*\).*/\1/p')
max_array=${max_array:-1001}
if [ "$parts" -gt "$max_array" ]; then
  usage "$parts parts need array indices up to $((parts - 1)), and this cluster's" \
    "MaxArraySize is $max_array (indices 0 to $((max_array - 1))): use at most $max_array" \
    "parts, or have MaxArraySize raised in slurm.conf"
fi

mkdir -p -- "$outdir/logs"
outdir=$(cd -- "$outdir" && pwd -P)

if [ ${#lock[@]} -gt 0 ]; then
  running=$(squeue -h -u "$(id -un)" -n "odls-census-$order" -o %i) ||
    usage "--no-lock: squeue did not answer"
  if [ -n "$running" ]; then
    usage "--no-lock: jobs of the census of order $order are still queued or running" \
      "($(echo "$running" | sort -u | xargs)); submit again once they have ended"
  fi
fi

# The parts still to run, as an --array list of ranges ("0-15", "3,9-11").
indices=""
count=0
start=-1
flush() {
  if [ "$start" -ge 0 ]; then
    local end=$(($1 - 1))
    indices+="${indices:+,}$start"
    [ "$end" -gt "$start" ] && indices+="-$end"
    start=-1
  fi
  return 0
}
for ((k = 0; k < parts; k++)); do
  file="$outdir/census-$order-part-$k-of-$parts.json"
  problem=""
  if [ -e "$file" ]; then
    checked=0
    problem=$("$here/census-part.sh" --check "$file" "$order" "$k/$parts") || checked=$?
    [ "$checked" -le 1 ] || usage "census-part.sh --check failed on $file"
  fi
  [ -z "$problem" ] || echo "submit-census.sh: $file does not read as part $k/$parts:" \
    "$problem; submitted again" >&2
  if [ -e "$file" ] && [ -z "$problem" ]; then
    flush "$k"
  else
    [ "$start" -ge 0 ] || start=$k
    count=$((count + 1))
  fi
done
flush "$parts"

# --parsable prints "JOBID" or "JOBID;CLUSTER".
dependency=()
if [ "$count" -gt 0 ]; then
  array=$(sbatch --parsable --array="$indices" --job-name="odls-census-$order" \
    --output="$outdir/logs/census-$order-part-%a-of-$parts.log" "$@" \
    "$here/census-part.sh" "${lock[@]}" "$census" "$order" "$outdir" "$parts")
  array=${array%%;*}
  echo "array $array $indices"
  dependency=(--dependency="afterok:$array" --kill-on-invalid-dep=yes)
fi
merge=$(sbatch --parsable "${dependency[@]}" --job-name="odls-census-$order-merge" \
  --output="$outdir/logs/census-$order-merge.log" "$@" \
  "$here/census-merge.sh" "$census" "$order" "$outdir" "$parts")
merge=${merge%%;*}
echo "merge $merge"
