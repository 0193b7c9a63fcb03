#!/usr/bin/env bash
# The Slurm recipe of docs/cluster.md on a real one-node Slurm cluster. Installs Debian's Slurm
# and MUNGE, starts munged, slurmctld and slurmd as root on a configuration generated in a
# temporary folder, and submits the job array script exactly as docs/cluster.md shows it over
# generated sets, one of them broken. Then:
#   - every output is the same, byte for byte, as an unsharded batch of the same sets writes,
#     and no other file is there;
#   - the controller and the job logs show each shard's exit code: 1 for the shard that holds
#     the broken set, which names it, 0 for the others, which wrote their sets;
#   - each shard's JSON report says what became of its sets;
#   - after the broken set is mended, the same script submitted again writes that set alone
#     and leaves every other output untouched (--skip-existing);
#   - a job cancelled half way (scancel: SIGTERM) leaves whole outputs and a report from every
#     shard, and the same script submitted again does the rest.
# The daemons are stopped by their process ids at the end, also when a check fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
started=$SECONDS
tools/install-deps.sh

# Debian's Slurm and MUNGE, and jq to read the reports, when missing.
packages=(slurmctld slurmd slurm-client munge jq)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# reriradi-cli as the core-only check builds it (nothing to do when that check ran first).
BUILD_DIR=build-core tools/build.sh -DRERIRADI_DESKTOP=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >build-core-slurm.log 2>&1 ||
  { tail -30 build-core-slurm.log; exit 1; }

work=$(mktemp -d /tmp/reriradi-slurm.XXXXXX)
chmod 755 "$work"
pids=()
fail() {
  echo "slurm check: $*" >&2
  exit 1
}
cleanup() {
  local status=$?
  trap - EXIT
  if [ ${#pids[@]} -gt 1 ] && [ -n "${SLURM_CONF:-}" ] && kill -0 "${pids[1]}" 2>/dev/null; then
    # Jobs still there (a check failed half way) are ended through the controller first.
    timeout 20 scancel --quiet --full --user=root >/dev/null 2>&1 || true
    for _ in $(seq 50); do
      [ -z "$(timeout 5 squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  local pid k
  for ((k = ${#pids[@]} - 1; k >= 0; k--)); do
    pid=${pids[k]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for f in "$work"/log/*.log "$work"/shared/logs/*.log; do
      [ -f "$f" ] || continue
      echo "--- $f (last lines)" >&2
      tail -8 "$f" >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A free TCP port on the loopback from $1 on.
free_port() {
  local p
  for ((p = $1; p < $1 + 500; p++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}

# --- the sets: three shoots of three sets each, all of one size so one HV_ST.INI fits them ---
bin="$work/bin"
shared="$work/shared"
mkdir -p "$bin" "$shared/shoots" "$work/log"
install build-core/reriradi-cli "$bin/"
export PATH="$bin:$PATH"
reriradi-cli sample --size 208x160 "$work/sample" >/dev/null
cp "$work/sample/HV_ST.INI" "$shared/HV_ST.INI"
for shoot in card1 card2 card3; do
  mkdir -p "$shared/shoots/$shoot"
  for first in 1 4 7; do
    for k in 1 2 3; do
      cp "$work/sample/fish_000$k.jpg" "$shared/shoots/$shoot/${shoot}_$(printf %04d $((first + k - 1))).jpg"
    done
  done
done
broken_picture="$shared/shoots/card2/card2_0005.jpg"
broken_set="shoots/card2/card2_0004.jpg"
printf 'not a picture' >"$broken_picture"

# --- the job script, as docs/cluster.md shows it ---
script="$shared/panoramas.sbatch"
awk '/^## Slurm job array/ {in_section = 1} in_section && /^```bash$/ {in_block = 1; next}
     in_block && /^```$/ {exit} in_block {print}' docs/cluster.md >"$script"
[ -s "$script" ] || fail "no bash block under '## Slurm job array' in docs/cluster.md"
shards=$(sed -n 's/^#SBATCH --array=1-\([0-9]*\)$/\1/p' "$script")
[ -n "$shards" ] || fail "the script in docs/cluster.md has no '#SBATCH --array=1-N'"
echo "slurm: the script of docs/cluster.md, $shards shards:"
sed 's/^/    /' "$script"

cd "$shared"
mapfile -t order < <(reriradi-cli batch --list shoots/*)
sets=${#order[@]}
broken_shard=
for i in "${!order[@]}"; do
  [ "${order[i]}" = "$broken_set" ] && broken_shard=$((i % shards + 1))
done
[ -n "$broken_shard" ] || fail "$broken_set is not in the batch's list"

# --- a one-node cluster: munged, slurmctld and slurmd as root, everything in $work ---
mkdir -p "$work/munge" "$work/state" "$work/spool"
chmod 711 "$work/munge"  # munged wants its socket's folder open to every user
head -c 1024 /dev/urandom >"$work/munge/munge.key"
chmod 400 "$work/munge/munge.key"
munge_socket="$work/munge/munge.socket"
munged --foreground --socket="$munge_socket" --key-file="$work/munge/munge.key" \
  --log-file="$work/log/munged.log" --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" \
  >>"$work/log/munged.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  [ -S "$munge_socket" ] && break
  sleep 0.1
done
munge --socket="$munge_socket" --no-input | unmunge --socket="$munge_socket" >/dev/null ||
  fail "munged does not answer on $munge_socket"

node=$(hostname -s)
ctld_port=$(free_port $((20000 + RANDOM % 20000))) || fail "no free port for slurmctld"
slurmd_port=$(free_port $((ctld_port + 1))) || fail "no free port for slurmd"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=reriradi-check
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$munge_socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$work/log/jobcomp.log
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MinJobAge=3600
# The node offers enough CPUs for every shard of the script at once (--cpus-per-task each),
# whatever this machine has: the sets are small.
SlurmdParameters=config_overrides
NodeName=$node NodeAddr=127.0.0.1 CPUs=64 State=UNKNOWN
PartitionName=check Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -f "$SLURM_CONF" >>"$work/log/slurmctld.out.log" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" >>"$work/log/slurmd.out.log" 2>&1 &
pids+=($!)
for _ in $(seq 150); do
  [ "$(sinfo -h -n "$node" -o %t 2>/dev/null)" = idle ] && break
  sleep 0.2
done
[ "$(sinfo -h -n "$node" -o %t 2>/dev/null)" = idle ] || fail "the node did not come up: $(sinfo 2>&1 | tail -2)"
echo "slurm: one-node cluster up on ports $ctld_port and $slurmd_port ($((SECONDS - started)) s)"

# Waits until job $1 has left the queue.
wait_for_job() {
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
  done
  [ -z "$(squeue -h -j "$1")" ] || fail "job $1 still queued or running after 120 s: $(squeue -j "$1" | tail -3)"
}

# Submits the script from the current folder (sbatch options first) and waits for every
# shard; prints the job id.
run_array() {
  local job
  job=$(sbatch --parsable "$@" panoramas.sbatch) || fail "sbatch refused the script"
  wait_for_job "$job"
  echo "$job"
}

# Each shard's exit code as the controller keeps it, and as the completion log has it:
# `expect_codes JOB CODE_OF_SHARD_1 ...`.
expect_codes() {
  local job=$1 k code state
  shift
  for ((k = 1; k <= shards; k++)); do
    code=${!k}
    state=$(scontrol show job "${job}_$k" -o 2>/dev/null | tr ' ' '\n' | sed -n 's/^ExitCode=//p')
    [ "$state" = "$code:0" ] || fail "shard $k of job $job: the controller shows exit code '$state', expected $code:0"
    grep -q "ArrayJobId=$job ArrayTaskId=$k .* ExitCode=$code:0" "$work/log/jobcomp.log" ||
      fail "shard $k of job $job: no completion record with exit code $code"
  done
}

# Every output the same as an unsharded batch of the same sets writes, and nothing else.
compare_with_unsharded() {
  local whole="$work/whole-$1" code=0
  reriradi-cli batch -o "$whole" shoots/* >/dev/null 2>&1 || code=$?
  [ "$code" = "$2" ] || fail "the unsharded batch exited with $code, expected $2"
  diff -r -q panoramas "$whole" >"$work/diff.txt" ||
    fail "the shards' outputs differ from the unsharded batch's: $(cat "$work/diff.txt")"
  [ -n "$(ls panoramas)" ] || fail "no outputs at all"
}

# --- the first run: every set, the broken one failing its shard alone ---
mkdir -p logs
job=$(run_array)
codes=()
for ((k = 1; k <= shards; k++)); do codes+=($([ "$k" = "$broken_shard" ] && echo 1 || echo 0)); done
expect_codes "$job" "${codes[@]}"
compare_with_unsharded first 1
[ "$(ls panoramas | wc -l)" = $((sets - 1)) ] || fail "expected $((sets - 1)) outputs, found: $(ls panoramas)"
for ((k = 1; k <= shards; k++)); do
  log="logs/shard-$k.log"
  [ -f "$log" ] || fail "no log $log"
  grep -q "^batch: shard $k/$shards: " "$log" || fail "$log has no summary line: $(cat "$log")"
  if [ "$k" = "$broken_shard" ]; then
    grep -q "set $broken_set: .*card2_0005.jpg" "$log" || fail "$log does not name the broken set: $(cat "$log")"
  fi
  report="reports/shard-$k.json"
  jq -e --argjson k "$k" --argjson n "$shards" --argjson code "${codes[k - 1]}" \
    '.shard.index == $k and .shard.count == $n and .exit_code == $code and .interrupted == false
     and (.sets | all(.status == "written" or (.status == "failed" and .file != "" and .reason != "")))' \
    "$report" >/dev/null || fail "$report is not what shard $k did: $(cat "$report")"
done
jq -s -e --argjson sets "$sets" --arg broken "$broken_set" \
  '([.[].sets[].position] | sort) == [range(0; $sets)]
   and ([.[].sets[] | select(.status == "failed") | .pictures[0]] == [$broken])' reports/shard-*.json >/dev/null ||
  fail "the reports together do not hold every set once with the broken one failed"
echo "slurm: job $job: $shards shards, $sets sets, shard $broken_shard failed the broken set; outputs as unsharded"

# --- the rerun: the broken set mended, the same script again; only that set is written ---
cp shoots/card2/card2_0002.jpg "$broken_picture"
find panoramas -type f -printf '%f %T@\n' | sort >"$work/before.txt"
job=$(run_array)
codes=()
for ((k = 1; k <= shards; k++)); do codes+=(0); done
expect_codes "$job" "${codes[@]}"
compare_with_unsharded mended 0
mended=panoramas/$(basename "$broken_set")
find panoramas -type f ! -path "$mended" -printf '%f %T@\n' | sort >"$work/after.txt"
grep -v "^$(basename "$broken_set") " "$work/before.txt" | cmp -s - "$work/after.txt" ||
  fail "the rerun touched outputs that were up to date"
jq -s -e --argjson sets "$sets" --arg mended "$broken_set" \
  '([.[].sets[] | select(.status == "skipped")] | length) == $sets - 1
   and [.[].sets[] | select(.status == "written") | .pictures[0]] == [$mended]' reports/shard-*.json >/dev/null ||
  fail "the rerun's reports do not show one set written and the others skipped"
# The number of sets of $1 that shard $2 takes: positions k-1, k-1+N, ... below $1.
share() { echo $(($1 >= $2 ? ($1 - $2) / shards + 1 : 0)); }
for ((k = 1; k <= shards; k++)); do
  mine=$(share "$sets" "$k")
  compiled=$([ "$k" = "$broken_shard" ] && echo 1 || echo 0)
  grep -q "^batch: shard $k/$shards: $compiled of $mine sets\? compiled into panoramas ($((mine - compiled)) skipped: up to date)" \
    "logs/shard-$k.log" || fail "the rerun's summary of shard $k does not say what it skipped: $(cat "logs/shard-$k.log")"
done
echo "slurm: job $job: the rerun wrote the mended set alone and skipped the other $((sets - 1))"

# --- a job cancelled half way, then submitted again ---
# Three larger sets a shard, one at a time (--cpus-per-task=1 on the command line overrides the
# script's), all the same pictures: every output must be the same as one reference compile.
cancel="$work/cancel"
big=$((3 * shards))
mkdir -p "$cancel/shoots/big" "$cancel/logs"
reriradi-cli sample --size 2000x1500 "$work/big" >/dev/null
cp "$work/big/HV_ST.INI" "$script" "$cancel/"
for ((s = 0; s < big; s++)); do
  for k in 1 2 3; do cp "$work/big/fish_000$k.jpg" "$cancel/shoots/big/big_$(printf %04d $((3 * s + k))).jpg"; done
done
cd "$cancel"
reriradi-cli batch -o "$work/reference" "$work/big" >/dev/null 2>&1
reference="$work/reference/fish_0001.jpg"
[ -f "$reference" ] || fail "no reference panorama of the larger set"
# The cancel comes once every shard's reriradi-cli runs (a signal before a program has started
# ends it like any other, without a report) and a first output is written.
programs_running() { find /proc/[0-9]* -maxdepth 1 -name exe -lname "$bin/reriradi-cli" 2>/dev/null | wc -l; }
job=$(sbatch --parsable --cpus-per-task=1 panoramas.sbatch) || fail "sbatch refused the script"
for _ in $(seq 600); do
  [ "$(programs_running)" -ge "$shards" ] && compgen -G "panoramas/*.jpg" >/dev/null && break
  sleep 0.05
done
compgen -G "panoramas/*.jpg" >/dev/null || fail "job $job wrote nothing in 30 s"
sleep 0.3
scancel "$job"
wait_for_job "$job"
for _ in $(seq 600); do
  [ "$(programs_running)" -eq 0 ] && break
  sleep 0.05
done
[ "$(programs_running)" -eq 0 ] || fail "reriradi-cli still runs 30 s after the cancelled job $job left the queue"
for ((k = 1; k <= shards; k++)); do
  report="reports/shard-$k.json"
  [ -f "$report" ] || fail "shard $k of the cancelled job $job left no report: $(cat "logs/shard-$k.log" 2>&1)"
  jq -e '(.interrupted and .signal == "SIGTERM" and .exit_code == 143) or (.interrupted == false and .exit_code == 0)' \
    "$report" >/dev/null || fail "$report is not that of a shard stopped by SIGTERM: $(cat "$report")"
done
jq -r '.sets[] | "\(.status) \(.output)"' reports/shard-*.json | sort >"$work/cancelled.txt"
[ "$(wc -l <"$work/cancelled.txt")" = "$big" ] || fail "the cancelled job's reports do not hold every set once"
interrupted=$(grep -c '^interrupted ' "$work/cancelled.txt" || true)
[ "$interrupted" -gt 0 ] || fail "scancel came too late: every set of job $job was written"
while read -r status output; do
  case "$status" in
    written) cmp -s "$output" "$reference" || fail "$output, written before the cancel, is not the reference panorama" ;;
    interrupted) [ ! -e "$output" ] || fail "$output is there, yet its set was not started" ;;
    *) fail "a set of the cancelled job is $status: $output" ;;
  esac
done <"$work/cancelled.txt"
[ "$(ls panoramas | wc -l)" = $((big - interrupted)) ] || fail "files other than the written sets' in panoramas/"
echo "slurm: job $job cancelled: every shard reported SIGTERM, $((big - interrupted)) sets written whole," \
  "$interrupted not started"
job=$(run_array --cpus-per-task=1)
codes=()
for ((k = 1; k <= shards; k++)); do codes+=(0); done
expect_codes "$job" "${codes[@]}"
for f in panoramas/*; do cmp -s "$f" "$reference" || fail "$f differs from the reference panorama"; done
[ "$(ls panoramas | wc -l)" = "$big" ] || fail "the rerun after the cancel left $(ls panoramas | wc -l) of $big outputs"
jq -s -e --argjson written "$interrupted" --argjson skipped $((big - interrupted)) \
  '([.[].sets[] | select(.status == "written")] | length) == $written
   and ([.[].sets[] | select(.status == "skipped")] | length) == $skipped' reports/shard-*.json >/dev/null ||
  fail "the rerun after the cancel did not write just the sets not started"
echo "slurm: job $job: the rerun wrote the $interrupted sets not started and skipped the others"
echo "slurm: the recipe of docs/cluster.md holds ($((SECONDS - started)) s)"
