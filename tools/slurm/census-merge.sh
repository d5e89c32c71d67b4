#!/usr/bin/env bash
# The merge job of a census run as a job array (census-part.sh): adds the
# PARTS finished parts of order ORDER in OUTDIR up into OUTDIR/census-ORDER.json.
#   sbatch --dependency=afterok:ARRAYJOB tools/slurm/census-merge.sh ORDER OUTDIR PARTS
# A missing part is named and nothing is written (exit 1); odls-census
# --merge itself refuses parts that were edited, counted twice or belong to
# another run.  The census is written to a temporary name and renamed.
# The program is $ODLS_CENSUS, else odls-census from PATH.
#SBATCH --job-name=odls-census-merge
#SBATCH --open-mode=append
set -euo pipefail

usage() {
  echo "census-merge.sh: $1" >&2
  echo "usage: census-merge.sh ORDER OUTDIR PARTS" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

[ $# -eq 3 ] || usage "expected ORDER OUTDIR PARTS"
order=$1
outdir=$2
parts=$3
is_number "$order" || usage "ORDER '$order' is not a number"
if ! is_number "$parts" || [ "$((10#$parts))" -lt 1 ]; then
  usage "PARTS '$parts' is not a number from 1"
fi
[ -d "$outdir" ] || usage "OUTDIR '$outdir' is not a folder"
order=$((10#$order))
parts=$((10#$parts))
census=${ODLS_CENSUS:-odls-census}

files=()
missing=()
for ((k = 0; k < parts; k++)); do
  file="$outdir/census-$order-part-$k-of-$parts.json"
  if [ -f "$file" ]; then files+=("$file"); else missing+=("$k"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "census-merge.sh: ${#missing[@]} of $parts parts not done: ${missing[*]}" >&2
  exit 1
fi

out="$outdir/census-$order.json"
tmp="$out.${SLURM_JOB_ID:-$$}.tmp"
trap 'rm -f -- "$tmp"' EXIT
"$census" --json --merge "${files[@]}" >"$tmp"
sync -- "$tmp"
mv -f -- "$tmp" "$out"
echo "census-merge.sh: order $order, $parts parts merged into $out: done"
