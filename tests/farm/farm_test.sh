#!/usr/bin/env bash
# A run over a folder as a farm runs it: a four-task Slurm job array on a one-machine cluster
# this test brings up itself (munged, slurmctld and slurmd with their keys, configuration,
# state and logs in the test's own folder, nothing system-wide touched), then GNU parallel over
# four shards. The merged journals and the output tree must equal one -j 1 run, file for file
# and byte for byte; then one task is killed mid-run, run again with --resume, and the same is
# checked. Skipped (exit 77, the reason printed) when not root or a program is missing.
#   farm_test.sh ORBHOST MODULE
set -uo pipefail
orbhost=$(realpath "$1")
module=$(realpath "$2")
skip() {
  echo "farm: skipped: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "the Slurm daemons are started as root, and this is not root"
for p in munged slurmctld slurmd sbatch squeue scancel parallel; do
  command -v "$p" >/dev/null || skip "$p is missing (scripts/install-deps.sh installs slurm-wlm, munge, parallel)"
done

top=$(mktemp -d -t orb-farm-XXXXXX)
pids=()
cleanup() {
  # The daemons this test started, by their process ids, and what they left running.
  [ -n "${job:-}" ] && SLURM_CONF=$top/slurm.conf scancel --quiet "$job" 2>/dev/null
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
  done
  rm -rf "$top"
}
trap cleanup EXIT
fail() {
  echo "farm: FAILED: $*"
  for log in "$top"/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done
  exit 1
}

# The meshes: grids of quads whose UVs lie off the texel grid, each file a little different.
mkdir -p "$top/meshes"
for i in $(seq -w 0 47); do
  awk -v n=$((60 + 10#$i % 7 * 4)) -v s=$((10#$i)) 'BEGIN {
    for (y = 0; y <= n; ++y) for (x = 0; x <= n; ++x) {
      printf "v %d %d 0\n", x, y
      printf "vt %.6f %.6f\n", (x + 0.37 + s * 0.01) / (n + 1), (y + 0.61) / (n + 1)
    }
    for (y = 0; y < n; ++y) for (x = 0; x < n; ++x) {
      a = y * (n + 1) + x + 1
      printf "f %d/%d %d/%d %d/%d %d/%d\n", a, a, a + 1, a + 1, a + n + 2, a + n + 2, a + n + 1, a + n + 1
    }
  }' >"$top/meshes/grid-$i.obj"
done
# Each run in a folder of its own where "in" is the meshes, so that every run names its files
# and outputs alike.
place() { mkdir -p "$top/$1" && ln -s ../meshes "$top/$1/in"; }
task=(run RoundUVValue in --points all --resolution 256 --module "$module" --output-dir out)

place ref
(cd "$top/ref" && "$orbhost" "${task[@]}" -j 1 --report journal >/dev/null 2>"$top/ref.log") ||
  fail "the -j 1 run ended with $?"

# The last line of every file of the journals, sorted: what a resume would read.
merged() { cat "$@" | awk '
  { if (match($0, /"file":"[^"]*"/)) last[substr($0, RSTART, RLENGTH)] = $0 }
  END { for (f in last) print last[f] }' | sort; }
same() { # FOLDER JOURNALS...: the merged journals and the outputs equal the -j 1 run's
  local folder=$1
  shift
  diff <(merged "$top/ref/journal") <(merged "$@") >"$top/diff.log" || fail "$folder: the journals differ"
  diff -r "$top/ref/out" "$top/$folder/out" >"$top/diff.log" || fail "$folder: the output trees differ"
  [ "$(ls "$top/$folder/out" | wc -l)" = 48 ] || fail "$folder: not 48 outputs"
}
# Waits until journal $1 holds at least $2 lines (at most 60 s).
lines_at_least() {
  for _ in $(seq 600); do
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# --- GNU parallel over four shards ---------------------------------------------------------
place parallel
(cd "$top/parallel" && parallel -j 4 "$orbhost" "${task[@]}" -j 1 --shard {}/4 --report P{} ::: 0 1 2 3 \
  >/dev/null 2>"$top/parallel.log") || fail "parallel: ended with $?"
same parallel "$top"/parallel/P?
# One shard stopped mid-run (a queue's pre-emption: SIGTERM), then the same command again.
rm -rf "$top/parallel/out" "$top"/parallel/P?
(cd "$top/parallel" && exec "$orbhost" "${task[@]}" -j 1 --shard 1/4 --report P1 --resume P1 >/dev/null 2>>"$top/parallel.log") &
shard=$!
lines_at_least "$top/parallel/P1" 2 || fail "parallel: shard 1 wrote no line"
kill -TERM "$shard"
wait "$shard"
status=$?
[ "$status" = 143 ] || fail "parallel: shard 1 ended with $status before the stop reached it"
(cd "$top/parallel" && parallel -j 4 "$orbhost" "${task[@]}" -j 1 --shard {}/4 --report P{} --resume P{} ::: 0 1 2 3 \
  >/dev/null 2>>"$top/parallel.log") || fail "parallel: the resumed run ended with $?"
grep -q "skipped (done in the journal)" "$top/parallel.log" || fail "parallel: the resumed shard skipped nothing"
same parallel "$top"/parallel/P?

# --- A one-machine Slurm cluster -------------------------------------------------------------
export SLURM_CONF=$top/slurm.conf
host=$(hostname -s)
port=$((20000 + $$ % 20000))
mkdir -p "$top/state" "$top/spool"
dd if=/dev/urandom of="$top/munge.key" bs=1024 count=1 status=none
chmod 400 "$top/munge.key"
munged --force --key-file="$top/munge.key" --socket="$top/munge.socket" --pid-file="$top/munged.pid" \
  --log-file="$top/munged.log" --seed-file="$top/munge.seed" --foreground >>"$top/munged.log" 2>&1 &
pids+=($!)
cat >"$SLURM_CONF" <<EOF
ClusterName=orbfarm
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$top/munge.socket
StateSaveLocation=$top/state
SlurmdSpoolDir=$top/spool
SlurmctldPidFile=$top/slurmctld.pid
SlurmdPidFile=$top/slurmd.pid
SlurmctldLogFile=$top/slurmctld.log
SlurmdLogFile=$top/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
ReturnToService=2
KillWait=10
NodeName=$host NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=farm Nodes=ALL Default=YES MaxTime=INFINITE State=UP OverSubscribe=YES
EOF
for _ in $(seq 50); do [ -S "$top/munge.socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >>"$top/slurmctld.log" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >>"$top/slurmd.log" 2>&1 &
pids+=($!)
up=
for _ in $(seq 150); do
  sinfo -h -o %T 2>/dev/null | grep -Eq '^(idle|mixed|allocated)' && { up=1; break; }
  sleep 0.2
done
[ -n "$up" ] || fail "slurm: the node did not come up ($(sinfo -h -o '%T %E' 2>&1))"

place slurm
# Waits until every task of job $1 has left the queue (at most 90 s).
finished() {
  for _ in $(seq 450); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep 0.2
  done
  return 1
}
# A task submitted again alone (--array=2) has SLURM_ARRAY_TASK_COUNT 1: the resubmission names
# the count of the whole array.
command="exec '$orbhost' ${task[*]} -j 1 --report J\$SLURM_ARRAY_TASK_ID --shard \$SLURM_ARRAY_TASK_ID/"
submit() { # ARRAY COUNT EXTRA: the job's id
  sbatch --parsable --array="$1" --chdir="$top/slurm" --output="$top/slurm/task-%a.log" --wrap "$command$2 $3"
}
job=$(submit 0-3 "\$SLURM_ARRAY_TASK_COUNT" "") || fail "slurm: sbatch refused the job"
finished "$job" || fail "slurm: the job array did not end"
for k in 0 1 2 3; do grep -q "files, exit status 0" "$top/slurm/task-$k.log" || fail "slurm: task $k did not end well"; done
same slurm "$top"/slurm/J?

# A task cancelled mid-run, submitted again with --resume.
rm -rf "$top/slurm/out" "$top"/slurm/J?
job=$(submit 0-3 4 "--resume J\$SLURM_ARRAY_TASK_ID") || fail "slurm: sbatch refused the job"
lines_at_least "$top/slurm/J2" 2 || fail "slurm: task 2 wrote no line"
scancel "${job}_2" # SIGTERM to the task's processes, SIGKILL after KillWait
finished "$job" || fail "slurm: the job array did not end"
grep -q "stopped by SIGTERM" "$top/slurm/task-2.log" || fail "slurm: task 2 ended before the cancel reached it"
job=$(submit 2 4 "--resume J\$SLURM_ARRAY_TASK_ID") || fail "slurm: sbatch refused the job"
finished "$job" || fail "slurm: the resubmitted task did not end"
job=
grep -q "exit status 0" "$top/slurm/task-2.log" || fail "slurm: the resumed task did not end well"
same slurm "$top"/slurm/J?
echo "farm: Slurm array and GNU parallel, killed and resumed: the same journals and outputs as one -j 1 run"
