#!/usr/bin/env bash
# The merge job of a census run as a job array (census-part.sh): adds the
# PARTS finished parts of order ORDER in OUTDIR up into OUTDIR/census-ORDER.json
# with the program PROGRAM (odls-census, an absolute path that the nodes
# reach: an argument, so that the job runs the same with --export=NONE).
#   sbatch --dependency=afterok:ARRAYJOB tools/slurm/census-merge.sh PROGRAM ORDER OUTDIR PARTS
# A missing part is named and nothing is written (exit 1); odls-census
# --merge itself refuses parts that do not read as parts, were edited,
# counted twice or belong to another run, naming the file (exit 1; the same
# submit-census.sh command then submits those parts again).  The census is
# written to a temporary name and renamed.
#SBATCH --job-name=odls-census-merge
#SBATCH --open-mode=append
set -euo pipefail

usage() {
  echo "census-merge.sh: $1" >&2
  echo "usage: census-merge.sh PROGRAM ORDER OUTDIR PARTS" >&2
  exit 2
}
is_number() { [[ $1 =~ ^[0-9]+$ ]] && [ ${#1} -le 9 ]; }

[ $# -eq 4 ] || usage "expected PROGRAM ORDER OUTDIR PARTS"
census=$1
order=$2
outdir=$3
parts=$4
if [ ! -x "$census" ] || [ -d "$census" ]; then
  usage "PROGRAM '$census' is not an executable file"
fi
is_number "$order" || usage "ORDER '$order' is not a number"
if ! is_number "$parts" || [ "$((10#$parts))" -lt 1 ]; then
  usage "PARTS '$parts' is not a number from 1"
fi
[ -d "$outdir" ] || usage "OUTDIR '$outdir' is not a folder"
order=$((10#$order))
parts=$((10#$parts))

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
if ! "$census" --json --merge "${files[@]}" >"$tmp"; then
  echo "census-merge.sh: odls-census --merge refused the parts (above); the same" \
    "submit-census.sh command submits again each part that does not read as a part" >&2
  exit 1
fi
sync -- "$tmp"
mv -f -- "$tmp" "$out"
echo "census-merge.sh: order $order, $parts parts merged into $out: done"
