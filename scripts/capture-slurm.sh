#!/usr/bin/env bash
# A capture cut into slices on a Slurm cluster: one job array renders the slices (a task each,
# on any node), and a job that starts only once every slice succeeded joins them.
#   capture-slurm.sh OUT SLICES [--cpus-per-task C] [--partition P] [--time LIMIT] [--wait]
#                    [--kvt PATH] -- CAPTURE-OPTIONS...
# CAPTURE-OPTIONS are kvt's (--fps N [--from S] [--to S] [--size WxH] [--quality Q]
# [--overwrite] [--mute]). The pieces and every task's log go to OUT.pieces/, a folder all nodes
# must share; the pieces' frames are removed after a join that succeeded. Prints the job ids;
# with --wait, returns when the join has ended, with its status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The tasks themselves, as sbatch runs this script again on a node.
if [[ ${1:-} == --task ]]; then
    task=$2 pieces=$3 kvt=$4 slices=$5
    shift 5
    case $task in
    slice)
        k=${SLURM_ARRAY_TASK_ID:?the slice task runs as a task of a job array}
        # A cluster that binds no CPUs to tasks leaves Mesa to take every core of the node.
        export LP_NUM_THREADS=${SLURM_CPUS_PER_TASK:-1}
        exec "$kvt" --capture "$pieces/$k" --slice "$k/$slices" --jobs 1 "$@"
        ;;
    join)
        out=$1
        shift
        folders=()
        for k in $(seq 1 "$slices"); do
            folders+=("$pieces/$k")
        done
        "$kvt" --join "$out" "${folders[@]}" "$@"
        rm -rf -- "${folders[@]}"
        exit 0
        ;;
    esac
    exit 2
fi

# shellcheck source=capture-common.sh
. "$here/capture-common.sh"

[[ $# -ge 2 ]] || usage
out=$1 slices=$2
shift 2
cpus=1
partition=()
limit=()
wait=()
kvt=${KVT:-$here/../build/bin/kvt}
while [[ $# -gt 0 ]]; do
    case $1 in
    --cpus-per-task) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || die "--cpus-per-task takes a count"; cpus=$2; shift 2 ;;
    --partition) [[ $# -ge 2 ]] || usage; partition=(--partition "$2"); shift 2 ;;
    --time) [[ $# -ge 2 ]] || usage; limit=(--time "$2"); shift 2 ;;
    --wait) wait=(--wait); shift ;;
    --kvt) [[ $# -ge 2 ]] || usage; kvt=$2; shift 2 ;;
    --) shift; break ;;
    *) usage ;;
    esac
done
take_capture_options "$@"
kvt=$(absolute "$kvt")
check_common
command -v sbatch >/dev/null || die "sbatch is not installed (Debian package slurm-client)" 1

# sbatch keeps its own copy of the script: the tasks are told where everything is. Its log
# names read % as the start of a pattern, so a % of the folder's name is written %%.
logs=${pieces//%/%%}
slice_job=$(sbatch --parsable --job-name=kvt-slice --array="1-$slices" --cpus-per-task="$cpus" \
    "${partition[@]}" "${limit[@]}" --chdir="$pieces" --output="$logs/slice-%a.log" \
    "$0" --task slice "$pieces" "$kvt" "$slices" "${capture[@]}")
slice_job=${slice_job%%;*}
echo "slices: job $slice_job"
join_job=$(sbatch --parsable --job-name=kvt-join --dependency="afterok:$slice_job" \
    --kill-on-invalid-dep=yes --cpus-per-task="$cpus" "${partition[@]}" "${limit[@]}" \
    --chdir="$pieces" --output="$logs/join.log" "${wait[@]}" \
    "$0" --task join "$pieces" "$kvt" "$slices" "$out" "${join_options[@]}")
echo "join: job ${join_job%%;*}"
