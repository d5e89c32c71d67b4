#!/usr/bin/env bash
# The census run on a real one-node Slurm cluster through the job scripts of
# tools/slurm, as a user runs it:
#   tests/slurm/cluster_test.sh build/release/odls-census
# Needs root (or sudo without a password, with which it runs itself again):
# it installs the packages (tools/install-deps.sh slurm), starts munged (as
# the munge user, with a key and a socket of its own), slurmctld and slurmd
# in the foreground under setsid, with slurm.conf.in filled in, every path in
# one temporary folder, and on exit, whatever happens, cancels its jobs and
# stops exactly those three daemons by their process ids.  Without root or
# sudo it is skipped (exit 0) with a line saying why.
#
# Every job is submitted with --export=NONE: the scripts take the program,
# and everything else they need, as arguments.
#
# 0. The job script alone: one run of a part at a time (a lock), none once
#    it is done; a part file that does not read as a part is moved aside
#    and the part run again, from its checkpoint; a file system without
#    flock named as such; --no-lock runs without the lock.
# 1. The order-8 census as an array of 16 parts and the merge job
#    (submit-census.sh): the merged census equals one run of
#    `odls-census -n 8 --json`, key by key apart from `seconds`.
# 2. The same with one task cancelled (scancel) while it runs, some of its
#    units checkpointed and not all (submit-census.sh --no-lock refuses to
#    submit while it runs): its part is not written, the merge is
#    cancelled with it; submitted again, only that part runs, resumes from
#    its checkpoint (the units done before are kept byte for byte, not
#    counted again) and the new merge equals the single run.
# 3. One task requeued (scontrol requeue) while it runs: it starts again by
#    itself, resumes from its checkpoint, and the merge that waited for the
#    array equals the single run.
# 4. Two part files of a finished run damaged (one cut short, one empty):
#    submit-census.sh names them and submits those two parts again, which
#    rewrite them from their checkpoints, and the new merge equals the
#    single run.
set -euo pipefail

say() { echo "test-slurm: $*"; }
fail() {
  echo "test-slurm: FAILED: $*" >&2
  exit 1
}

[ $# -eq 1 ] || {
  echo "usage: cluster_test.sh ODLS_CENSUS" >&2
  exit 2
}
census=$(readlink -f -- "$1")
[ -x "$census" ] || fail "no program '$1'"
here=$(cd -- "$(dirname -- "$(readlink -f -- "${BASH_SOURCE[0]}")")" && pwd -P)
repo=$(cd -- "$here/../.." && pwd -P)

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    exec sudo -n -- "$here/cluster_test.sh" "$census"
  fi
  say "skipped: starting munged, slurmctld and slurmd needs root, and sudo" \
    "is not available without a password"
  exit 0
fi

"$repo/tools/install-deps.sh" slurm
for tool in munged mungekey slurmctld slurmd sbatch scontrol scancel sinfo strace jq setpriv ss; do
  command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin:/sbin
  command -v "$tool" >/dev/null 2>&1 || fail "no $tool after tools/install-deps.sh slurm"
done
# munged needs the real /dev/null; a regular file there is a fault of the
# machine, which this test reports and never repairs.
[ -c /dev/null ] || fail "/dev/null is not the character device (munged cannot start)"

started=$SECONDS
dir=$(mktemp -d "${TMPDIR:-/tmp}/odls-slurm.XXXXXX")
chmod 755 "$dir" # munged, as munge, reaches its socket through it
export SLURM_CONF="$dir/slurm.conf"
munged_pid=""
slurmctld_pid=""
slurmd_pid=""
jobs_submitted=()

# Stops one daemon by its process id: SIGTERM, then SIGKILL after 20 s.
stop() {
  local name=$1 pid=$2
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    say "$name ($pid) still running 20 s after SIGTERM: SIGKILL"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  return 0
}

# The ids of the processes this cluster left: the slurmstepd started by its
# slurmd (they have its SLURM_CONF), and any other with a file, or its
# working folder, in the test's folder.
processes_in_dir() {
  local p
  {
    for p in /proc/[0-9]*; do
      [ "$(cat "$p/comm" 2>/dev/null)" = slurmstepd ] || continue
      grep -qzxF "SLURM_CONF=$SLURM_CONF" "$p/environ" 2>/dev/null && echo "${p#/proc/}"
    done
    find /proc/[0-9]*/fd /proc/[0-9]*/cwd -maxdepth 1 \( -lname "$dir/*" -o -lname "$dir" \) \
      2>/dev/null | cut -d/ -f3
  } | sort -un | grep -vx "$$" | xargs
}

cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM
  if [ ${#jobs_submitted[@]} -gt 0 ] && [ -n "$slurmctld_pid" ]; then
    scancel "${jobs_submitted[@]}" 2>/dev/null
    for _ in $(seq 1 100); do
      [ -z "$(squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  # Each slurmstepd of a job keeps a socket in the spool folder until it
  # has ended: the last ones outlive their jobs by a moment.
  for _ in $(seq 1 100); do
    [ -z "$(find "$dir/spool" -type s 2>/dev/null)" ] && break
    sleep 0.1
  done
  if [ "$status" -ne 0 ]; then
    for log in "$dir"/slurmctld.log "$dir"/slurmd.log "$dir"/munged.log "$dir"/run*/logs/*.log; do
      [ -f "$log" ] || continue
      # The jobs that ended well say so last.
      case $log in */logs/*) [ "$(tail -c 5 "$log")" != "done" ] || continue ;; esac
      echo "--- last lines of $log"
      tail -n 15 "$log"
    done
  fi
  stop slurmd "$slurmd_pid"
  stop slurmctld "$slurmctld_pid"
  stop munged "$munged_pid"
  # The slurmstepd of the last jobs (slurmd's children) outlive their
  # sockets and slurmd by a moment: gone before the folder is, or stopped
  # by their process ids.
  local left=""
  for _ in $(seq 1 100); do
    left=$(processes_in_dir)
    [ -z "$left" ] && break
    sleep 0.1
  done
  if [ -n "$left" ]; then
    say "processes still using $dir 10 s after the daemons stopped: $left: SIGKILL"
    # shellcheck disable=SC2086 # one process id a word
    kill -KILL $left 2>/dev/null
  fi
  rm -rf -- "$dir"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Two free TCP ports next to each other for slurmctld and slurmd.
port_free() { [ -z "$(ss -Htanl "sport = :$1")" ]; }
ctld_port=""
for _ in $(seq 1 50); do
  p=$((20000 + RANDOM % 20000))
  if port_free "$p" && port_free "$((p + 1))"; then
    ctld_port=$p
    break
  fi
done
[ -n "$ctld_port" ] || fail "no free port pair found"
host=$(hostname -s)
cpus=$(nproc)
[ "$cpus" -le 4 ] || cpus=4

conf=$(<"$here/slurm.conf.in")
conf=${conf//@DIR@/$dir}
conf=${conf//@HOST@/$host}
conf=${conf//@CTLD_PORT@/$ctld_port}
conf=${conf//@SLURMD_PORT@/$((ctld_port + 1))}
conf=${conf//@CPUS@/$cpus}
printf '%s\n' "$conf" >"$SLURM_CONF"
mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
chown munge:munge "$dir/munge"
chmod 755 "$dir/munge"

as_munge=(setpriv --reuid=munge --regid=munge --init-groups)
"${as_munge[@]}" mungekey --create --keyfile="$dir/munge/munge.key"
setsid "${as_munge[@]}" munged --foreground --socket="$dir/munge/munge.socket" \
  --key-file="$dir/munge/munge.key" --pid-file="$dir/munge/munged.pid" \
  --seed-file="$dir/munge/munged.seed" --log-file="$dir/munged.log" \
  </dev/null >>"$dir/munged.log" 2>&1 &
munged_pid=$!
for _ in $(seq 1 100); do
  [ -S "$dir/munge/munge.socket" ] && break
  kill -0 "$munged_pid" 2>/dev/null || fail "munged ended at start"
  sleep 0.1
done
munge -S "$dir/munge/munge.socket" -n | unmunge -S "$dir/munge/munge.socket" |
  grep -q '^STATUS: *Success' || fail "munged does not answer"

setsid slurmctld -D -c -f "$SLURM_CONF" </dev/null >>"$dir/slurmctld.out" 2>&1 &
slurmctld_pid=$!
setsid slurmd -D -N "$host" -f "$SLURM_CONF" </dev/null >>"$dir/slurmd.out" 2>&1 &
slurmd_pid=$!
for daemon in munged:"$munged_pid" slurmctld:"$slurmctld_pid" slurmd:"$slurmd_pid"; do
  [ "$(ps -o comm= -p "${daemon#*:}")" = "${daemon%%:*}" ] ||
    fail "process ${daemon#*:} is not ${daemon%%:*}"
done
state=""
for _ in $(seq 1 120); do
  state=$(sinfo -h -N -o %t 2>/dev/null || true)
  [ "$state" = idle ] && break
  kill -0 "$slurmctld_pid" 2>/dev/null || fail "slurmctld ended at start"
  kill -0 "$slurmd_pid" 2>/dev/null || fail "slurmd ended at start"
  sleep 0.5
done
[ "$state" = idle ] || fail "the node is not idle after 60 s (state '$state')"
say "cluster up in $((SECONDS - started)) s: munged $munged_pid, slurmctld $slurmctld_pid," \
  "slurmd $slurmd_pid, $cpus CPUs, ports $ctld_port-$((ctld_port + 1))"

# The states of a job's tasks, one per line.
job_states() {
  scontrol show job -o "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | cut -d= -f2
}
finished() {
  local states
  states=$(job_states "$1")
  [ -n "$states" ] && ! grep -qvE '^(COMPLETED|CANCELLED|FAILED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY|BOOT_FAIL|DEADLINE|PREEMPTED)$' <<<"$states"
}
wait_finished() {
  local limit=$((SECONDS + $2))
  until finished "$1"; do
    [ "$SECONDS" -lt "$limit" ] || fail "job $1 not finished after $2 s: $(job_states "$1" | sort | uniq -c | xargs)"
    sleep 0.5
  done
}
expect_states() {
  local got
  got=$(job_states "$1" | sort -u | xargs)
  [ "$got" = "$2" ] || fail "job $1: states '$got', expected '$2'"
}

# Submits through submit-census.sh, running $program; sets array_job (empty
# when no part was left) and merge_job, and array_spec, the parts
# submitted; what it said on standard error is in $dir/submit.err.
submit() {
  local out line
  out=$("$repo/tools/slurm/submit-census.sh" --program "$program" 8 16 "$1" --export=NONE \
    2>"$dir/submit.err") || fail "submit-census.sh failed: $(cat "$dir/submit.err")"
  array_job=""
  array_spec=""
  merge_job=""
  while read -r -a line; do
    case ${line[0]} in
      array) array_job=${line[1]} array_spec=${line[2]} ;;
      merge) merge_job=${line[1]} ;;
    esac
  done <<<"$out"
  [[ $merge_job =~ ^[0-9]+$ ]] || fail "no merge job in: $out"
  jobs_submitted+=("$merge_job")
  [ -z "$array_job" ] || jobs_submitted+=("$array_job")
}

# Compares the merged census with the single run, key by key apart from
# every `seconds`.
without_seconds='walk(if type == "object" then del(.seconds) else . end)'
"$census" -n 8 --json >"$dir/single.json"
jq -S "$without_seconds" "$dir/single.json" >"$dir/single.cmp"
jq -e '.complete == true and .esodls > 0' "$dir/single.json" >/dev/null ||
  fail "the single run is not a complete census"
same_as_single() {
  [ -f "$1" ] || fail "no merged census $1"
  jq -S "$without_seconds" "$1" >"$1.cmp" || fail "$1 is not JSON"
  diff -u "$dir/single.cmp" "$1.cmp" || fail "$1 differs from the single run"
}

# Waits until task $victim of the run in $run is running with a unit in its
# checkpoint ($ckpt), slowed down by slow-census.sh.
running_with_a_unit() {
  local limit=$((SECONDS + 120))
  until [ -f "$ckpt" ] && [ "$(wc -l <"$ckpt")" -ge 2 ]; do
    [ "$SECONDS" -lt "$limit" ] || fail "task $victim wrote no unit to its checkpoint in 120 s"
    sleep 0.05
  done
}
# After the kill, once the killed run has let go of the part's lock (a
# process under strace outlives its job by up to KillWait: Slurm loses track
# of it when its parent dies): keeps the checkpoint as it was, and sets
# units (of the part) and done_before (those checkpointed, whole lines only:
# a line cut by the kill is no unit), some of them and not all.
killed() {
  flock --timeout 60 "${ckpt%.ckpt}.lock" true || fail "the killed run of part $victim still holds its lock"
  units=$(head -n 1 "$ckpt" | jq -e .units) || fail "no checkpoint header in $ckpt"
  cp -- "$ckpt" "$dir/killed.ckpt"
  done_before=$(($(wc -l <"$dir/killed.ckpt") - 1))
  if [ "$done_before" -lt 1 ] || [ "$done_before" -ge "$units" ]; then
    fail "task $victim was stopped with $done_before of $units units checkpointed, expected some and not all"
  fi
}
# Once the part is done: it resumed, so the checkpoint was appended to, and
# the units done before the kill are in the part as they were recorded then
# (their times included), not counted again.
resumed() {
  local killed_size unit
  killed_size=$(stat -c %s "$dir/killed.ckpt")
  cmp -s -n "$killed_size" "$dir/killed.ckpt" "$ckpt" || fail "the checkpoint was not appended to"
  tail -n +2 "$dir/killed.ckpt" | head -n "$done_before" >"$dir/killed.units"
  while IFS= read -r unit; do
    grep -qxF -- "$unit" "$part" || fail "part $victim counted again a unit done before the kill: $unit"
  done <"$dir/killed.units"
  [ "$(tail -n +2 "$part" | wc -l)" -eq "$units" ] || fail "part $victim does not hold its $units units"
}

# 0. The job script alone, outside Slurm: a part whose lock is held (a run
# of it elsewhere) fails at once and writes nothing; free, it runs; done,
# it is not run again.
alone="$dir/alone"
mkdir -p "$alone"
lock="$alone/census-8-part-3-of-16.lock"
as_task() {
  SLURM_ARRAY_TASK_ID=3 SLURM_ARRAY_TASK_COUNT=16 \
    "$repo/tools/slurm/census-part.sh" "$census" 8 "$alone" >>"$alone/log" 2>&1
}
exec 8>>"$lock"
flock 8
if as_task; then fail "census-part.sh ran part 3 while its lock was held"; fi
[ -z "$(find "$alone" -name '*.json*' -o -name '*.ckpt')" ] ||
  fail "census-part.sh wrote while its lock was held: $(ls "$alone")"
exec 8>&-
as_task || fail "census-part.sh failed: $(cat "$alone/log")"
[ -f "$alone/census-8-part-3-of-16.json" ] || fail "census-part.sh wrote no part"
cp -- "$alone/census-8-part-3-of-16.ckpt" "$alone/first.ckpt"
as_task || fail "census-part.sh failed on a part done: $(cat "$alone/log")"
cmp -s "$alone/first.ckpt" "$alone/census-8-part-3-of-16.ckpt" || fail "a part done ran again"
grep -q 'part 3/16 is already done' "$alone/log" || fail "a part done not reported as such"
# A part cut after its first unit line: reported, moved aside, and written
# again from the checkpoint, which holds every unit (nothing run again).
done_part="$alone/census-8-part-3-of-16.json"
cp -- "$done_part" "$alone/first.json"
head -n 2 "$alone/first.json" >"$done_part"
as_task || fail "census-part.sh failed on a part cut short: $(cat "$alone/log")"
grep -q "census-8-part-3-of-16.json does not read as part 3/16: it holds 1 unit lines" "$alone/log" ||
  fail "a part cut short not reported: $(cat "$alone/log")"
cmp -s "$alone/census-8-part-3-of-16.json.bad" <(head -n 2 "$alone/first.json") ||
  fail "the part cut short was not kept aside"
cmp -s <(tail -n +2 "$alone/first.json") <(tail -n +2 "$done_part") ||
  fail "the part written again holds other units than the first"
cmp -s "$alone/first.ckpt" "$alone/census-8-part-3-of-16.ckpt" || fail "the checkpoint changed"
# Part 4: flock failing as on a file system without it (a stand-in flock
# that fails as util-linux's does there), then --no-lock with the part's
# lock held.
mkdir -p "$dir/no-flock"
printf '#!/bin/sh\necho "flock: 9: Function not implemented" >&2\nexit 1\n' >"$dir/no-flock/flock"
chmod 755 "$dir/no-flock/flock"
if PATH="$dir/no-flock:$PATH" SLURM_ARRAY_TASK_ID=4 SLURM_ARRAY_TASK_COUNT=16 \
  "$repo/tools/slurm/census-part.sh" "$census" 8 "$alone" >>"$alone/log" 2>&1; then
  fail "census-part.sh ran part 4 without its lock"
fi
grep -q "cannot lock .*census-8-part-4-of-16.lock: the file system does not take flock" "$alone/log" ||
  fail "a failing flock not reported as such: $(cat "$alone/log")"
exec 8>>"$alone/census-8-part-4-of-16.lock"
flock 8
SLURM_ARRAY_TASK_ID=4 SLURM_ARRAY_TASK_COUNT=16 \
  "$repo/tools/slurm/census-part.sh" --no-lock "$census" 8 "$alone" >>"$alone/log" 2>&1 ||
  fail "census-part.sh --no-lock failed: $(cat "$alone/log")"
exec 8>&-
[ -f "$alone/census-8-part-4-of-16.json" ] || fail "census-part.sh --no-lock wrote no part"
say "census-part.sh alone: refused while its part's lock is held, then run, then not run" \
  "again; a part cut short written again from its checkpoint; no flock reported;" \
  "--no-lock run"

# 1. The whole array and its merge.
program=$census
phase=$SECONDS
submit "$dir/run1"
[ "$array_spec" = 0-15 ] || fail "submitted parts '$array_spec', expected 0-15"
wait_finished "$merge_job" 180
expect_states "$array_job" COMPLETED
expect_states "$merge_job" COMPLETED
same_as_single "$dir/run1/census-8.json"
say "16 parts and the merge: equal to the single run ($((SECONDS - phase)) s)"

# 2. Task 9 (the heaviest class of order 8 among its 4 units) slowed down,
# cancelled once its checkpoint holds a unit, and submitted again.
victim=9
run="$dir/run2"
ckpt="$run/census-8-part-$victim-of-16.ckpt"
part="$run/census-8-part-$victim-of-16.json"
slow="$dir/slow-census"
printf '#!/bin/sh\nexec %q %q %q "$@"\n' "$here/slow-census.sh" "$census" "$victim" >"$slow"
chmod 755 "$slow"
program=$slow
phase=$SECONDS
submit "$run"
first_merge=$merge_job
first_array=$array_job
running_with_a_unit
if "$repo/tools/slurm/submit-census.sh" --program "$census" --no-lock 8 16 "$run" \
  --export=NONE >"$dir/no-lock.out" 2>&1; then
  fail "submit-census.sh --no-lock submitted while the array runs: $(cat "$dir/no-lock.out")"
fi
grep -q "jobs of the census of order 8 are still queued or running" "$dir/no-lock.out" ||
  fail "submit-census.sh --no-lock did not say why: $(cat "$dir/no-lock.out")"
! grep -qE '^(array|merge) ' "$dir/no-lock.out" || fail "submit-census.sh --no-lock submitted jobs"
scancel "${first_array}_$victim"
wait_finished "$first_array" 120
wait_finished "$first_merge" 60
[ "$(job_states "${first_array}_$victim")" = CANCELLED ] ||
  fail "task $victim: state $(job_states "${first_array}_$victim"), expected CANCELLED"
expect_states "$first_merge" CANCELLED
[ ! -e "$part" ] || fail "the cancelled task left its part $part"
compgen -G "$part.*" >/dev/null && fail "the cancelled task left a temporary part: $(echo "$part".*)"
[ ! -e "$run/census-8.json" ] || fail "a census was merged without part $victim"
killed
for ((k = 0; k < 16; k++)); do
  [ "$k" -eq "$victim" ] || [ -f "$run/census-8-part-$k-of-16.json" ] || fail "part $k missing"
done
say "task $victim cancelled with $done_before of $units units checkpointed; merge cancelled with it"

program=$census
submit "$run"
[ "$array_spec" = "$victim" ] || fail "submitted again parts '$array_spec', expected $victim"
wait_finished "$merge_job" 120
expect_states "$array_job" COMPLETED
expect_states "$merge_job" COMPLETED
resumed
same_as_single "$run/census-8.json"
say "task $victim submitted again: resumed from $done_before units, merge equal to the single run" \
  "($((SECONDS - phase)) s)"

# 3. Task 9 requeued while it runs, as a preempted task or one whose node
# failed is: the merge after the array needs no one's help.
run="$dir/run3"
ckpt="$run/census-8-part-$victim-of-16.ckpt"
part="$run/census-8-part-$victim-of-16.json"
program=$slow
phase=$SECONDS
submit "$run"
running_with_a_unit
scontrol requeue "${array_job}_$victim"
# Pending again once its processes are gone (REQUEUED until then); Slurm
# holds a requeued job back for two minutes, which the test skips.
limit=$((SECONDS + 60))
until [ "$(job_states "${array_job}_$victim")" = PENDING ]; do
  [ "$SECONDS" -lt "$limit" ] || fail "task $victim not pending 60 s after its requeue"
  sleep 0.1
done
killed
scontrol update JobId="${array_job}_$victim" StartTime=now
wait_finished "$merge_job" 120
expect_states "$array_job" COMPLETED
expect_states "$merge_job" COMPLETED
grep -q "part $victim/16, .* restart 1" "$run/logs/census-8-part-$victim-of-16.log" ||
  fail "task $victim was not started again by its requeue"
resumed
same_as_single "$run/census-8.json"
say "task $victim requeued: resumed from $done_before units, merge equal to the single run" \
  "($((SECONDS - phase)) s)"

# 4. Two parts of run 1 damaged after its merge: part 5 cut after its
# header line, part 12 empty (a node lost before the file reached the disk).
run="$dir/run1"
program=$census
phase=$SECONDS
cp -- "$run/census-8.json" "$dir/run1-census.json"
head -n 1 "$run/census-8-part-5-of-16.json" >"$dir/part5.head"
cp -- "$dir/part5.head" "$run/census-8-part-5-of-16.json"
: >"$run/census-8-part-12-of-16.json"
submit "$run"
[ "$array_spec" = 5,12 ] || fail "submitted again parts '$array_spec', expected 5,12"
grep -q "census-8-part-5-of-16.json does not read as part 5/16: it holds 0 unit lines" \
  "$dir/submit.err" || fail "the part cut short not named: $(cat "$dir/submit.err")"
grep -q "census-8-part-12-of-16.json does not read as part 12/16: it is empty" \
  "$dir/submit.err" || fail "the empty part not named: $(cat "$dir/submit.err")"
wait_finished "$merge_job" 120
expect_states "$array_job" COMPLETED
expect_states "$merge_job" COMPLETED
cmp -s "$dir/part5.head" "$run/census-8-part-5-of-16.json.bad" || fail "part 5 was not kept aside"
[ -f "$run/census-8-part-12-of-16.json.bad" ] || fail "part 12 was not kept aside"
grep -q "does not read as part 5/16" "$run/logs/census-8-part-5-of-16.log" ||
  fail "the task of part 5 did not report its part file"
same_as_single "$run/census-8.json"
say "two damaged parts named, submitted again and rewritten; merge equal to the single run" \
  "($((SECONDS - phase)) s)"

say "passed in $((SECONDS - started)) s"
