#!/usr/bin/env bash
# Submits the census of order ORDER as a Slurm job array of PARTS parts
# (census-part.sh) and the merge job that waits for the whole array
# (census-merge.sh, --dependency=afterok), writing into OUTDIR:
#   tools/slurm/submit-census.sh ORDER PARTS OUTDIR [SBATCH OPTION...]
# e.g.
#   tools/slurm/submit-census.sh 9 64 "$HOME/census-9" --partition=long --time=2:00:00
# The SBATCH OPTIONs go to both jobs.  Only the parts without a finished
# part file in OUTDIR are submitted: after a task failed or was cancelled
# (the merge is then cancelled too), the same command submits those parts
# again, each resuming from its checkpoint, with a new merge.  Prints
#   array JOBID PARTS-SUBMITTED
#   merge JOBID
# and the folder's layout is in census-part.sh.  The program is
# $ODLS_CENSUS, else odls-census from PATH, found here and passed to the
# jobs as an absolute path (OUTDIR and the program must be reachable from
# the compute nodes under the same path, on a shared file system).
set -euo pipefail

usage() {
  echo "submit-census.sh: $1" >&2
  echo "usage: submit-census.sh ORDER PARTS OUTDIR [SBATCH OPTION...]" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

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
census=${ODLS_CENSUS:-odls-census}
resolved=$(command -v -- "$census") || usage "no program '$census' (set ODLS_CENSUS)"
census=$(readlink -f -- "$resolved")
[ -x "$census" ] || usage "'$census' is not executable"
export ODLS_CENSUS=$census

mkdir -p -- "$outdir/logs"
outdir=$(cd -- "$outdir" && pwd -P)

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
  if [ -e "$outdir/census-$order-part-$k-of-$parts.json" ]; then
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
    "$here/census-part.sh" "$order" "$outdir" "$parts")
  array=${array%%;*}
  echo "array $array $indices"
  dependency=(--dependency="afterok:$array" --kill-on-invalid-dep=yes)
fi
merge=$(sbatch --parsable "${dependency[@]}" --job-name="odls-census-$order-merge" \
  --output="$outdir/logs/census-$order-merge.log" "$@" \
  "$here/census-merge.sh" "$order" "$outdir" "$parts")
merge=${merge%%;*}
echo "merge $merge"
