#!/usr/bin/env bash
# A single-node Slurm cluster on 127.0.0.1 for the tests, all its state in one folder of its own:
#   local-slurm.sh start DIR CPUS   start munged, slurmctld and slurmd; print the environment
#                                   (SLURM_CONF=...) that sbatch and squeue need to reach it
#   local-slurm.sh stop DIR         stop them, whatever state they are in
# Ports are picked free on 127.0.0.1, so that runs side by side and a system Slurm do not meet.
# Every wait is bounded: a cluster that does not come up is an error, never a hang.
set -euo pipefail

usage() {
    echo "usage: local-slurm.sh start DIR CPUS | stop DIR" >&2
    exit 2
}

stop_daemon() {
    local pidfile=$1
    [[ -s $pidfile ]] || return 0
    local pid
    pid=$(<"$pidfile")
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
}

# A TCP port on 127.0.0.1 that nobody listens on, picked at random above the common services.
free_port() {
    local port
    for _ in $(seq 100); do
        port=$((20000 + RANDOM % 30000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start() {
    local dir=$1 cpus=$2
    [[ $cpus =~ ^[1-9][0-9]*$ ]] || usage
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    mkdir -p "$dir/munge" "$dir/ctld" "$dir/d" "$dir/log"
    # munged refuses a socket folder others may write into.
    chmod 0711 "$dir/munge"
    chmod 0700 "$dir/ctld" "$dir/d"
    if [[ ! -s $dir/munge/munge.key ]]; then
        dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
    fi
    chmod 0400 "$dir/munge/munge.key"
    munged --force --key-file="$dir/munge/munge.key" --socket="$dir/munge/socket" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munge/seed"

    local ctld_port d_port node
    ctld_port=$(free_port)
    d_port=$(free_port)
    node=$(hostname -s)
    cat >"$dir/slurm.conf" <<CONF
ClusterName=kvt-test
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/d
SlurmctldPidFile=$dir/ctld/slurmctld.pid
SlurmdPidFile=$dir/d/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
MpiDefault=none
ReturnToService=2
SlurmctldTimeout=30
SlurmdTimeout=30
InactiveLimit=0
KillWait=5
MinJobAge=300
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
    export SLURM_CONF=$dir/slurm.conf
    slurmctld -f "$dir/slurm.conf"
    slurmd -f "$dir/slurm.conf"
    # Up when the node takes jobs.
    for _ in $(seq 150); do
        if sinfo -h -o '%t' 2>/dev/null | grep -qx 'idle'; then
            echo "SLURM_CONF=$dir/slurm.conf"
            return 0
        fi
        sleep 0.2
    done
    echo "local-slurm.sh: the cluster in $dir did not come up; its logs:" >&2
    tail -n 20 "$dir"/log/*.log >&2 || true
    stop "$dir"
    return 1
}

stop() {
    local dir=$1
    # Jobs still running (a test that timed out) end with the cluster, not after it.
    if [[ -s $dir/ctld/slurmctld.pid ]]; then
        SLURM_CONF=$dir/slurm.conf timeout 10 scancel --user="$(id -un)" 2>/dev/null || true
        for _ in $(seq 50); do
            [[ -z $(SLURM_CONF=$dir/slurm.conf timeout 5 squeue -h 2>/dev/null) ]] && break
            sleep 0.2
        done
    fi
    stop_daemon "$dir/d/slurmd.pid"
    stop_daemon "$dir/ctld/slurmctld.pid"
    stop_daemon "$dir/munge/munged.pid"
}

case "${1:-}" in
start) [[ $# -eq 3 ]] || usage; start "$2" "$3" ;;
stop) [[ $# -eq 2 ]] || usage; stop "$2" ;;
*) usage ;;
esac
