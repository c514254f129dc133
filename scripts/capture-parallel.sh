#!/usr/bin/env bash
# A capture cut into slices run by GNU parallel, on this machine or on other hosts through ssh,
# then joined here.
#   capture-parallel.sh OUT SLICES [-j JOBS] [--threads T] [--sshloginfile FILE]
#                       [--kvt PATH] -- CAPTURE-OPTIONS...
# CAPTURE-OPTIONS are kvt's (--fps N [--from S] [--to S] [--size WxH] [--quality Q]
# [--overwrite] [--mute]). JOBS slices run at once (default: one per three cores here), each
# with T rasteriser threads (default: this machine's cores shared out). With --sshloginfile the
# slices run on its hosts, which need the same kvt at the same path and OUT.pieces/ in a folder
# they share with this one; the pieces are removed after a join that succeeded.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=capture-common.sh
. "$here/capture-common.sh"

[[ $# -ge 2 ]] || usage
out=$1 slices=$2
shift 2
cores=$(nproc)
jobs=$(( cores / 3 > 0 ? cores / 3 : 1 ))
threads=
hosts=()
kvt=${KVT:-$here/../build/bin/kvt}
while [[ $# -gt 0 ]]; do
    case $1 in
    -j) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || die "-j takes a count of slices at once"; jobs=$2; shift 2 ;;
    --threads) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || die "--threads takes a count"; threads=$2; shift 2 ;;
    --sshloginfile) [[ $# -ge 2 && -r $2 ]] || die "--sshloginfile takes a readable file"; hosts=(--sshloginfile "$2"); shift 2 ;;
    --kvt) [[ $# -ge 2 ]] || usage; kvt=$2; shift 2 ;;
    --) shift; break ;;
    *) usage ;;
    esac
done
take_capture_options "$@"
kvt=$(absolute "$kvt")
check_common
command -v parallel >/dev/null || die "GNU parallel is not installed (Debian package parallel)" 1
[[ -n $threads ]] || threads=$(( cores / jobs > 0 ? cores / jobs : 1 ))

# -q hands every argument over quoted, here and through ssh: names reach kvt as they are.
parallel -q --will-cite --halt now,fail=1 -j "$jobs" "${hosts[@]}" \
    env "LP_NUM_THREADS=$threads" "$kvt" --capture "$pieces/{}" --slice "{}/$slices" --jobs 1 \
    "${capture[@]}" ::: $(seq 1 "$slices")

folders=()
for k in $(seq 1 "$slices"); do
    folders+=("$pieces/$k")
done
"$kvt" --join "$out" "${folders[@]}" "${join_options[@]}"
rm -rf -- "$pieces"
