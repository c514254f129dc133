# Shared by capture-parallel.sh and capture-slurm.sh (sourced): the arguments both take, checked
# before anything is rendered. Sets out, slices, pieces, kvt, capture (the options for every
# slice) and join_options (those the join takes too: --overwrite, --mute).

# The calling script's usage: lines 4 and 5 of its opening comment.
usage() {
    sed -n '4,5p' "$0" | sed 's/^# *//' >&2
    exit 2
}

die() {
    echo "$(basename "$0"): $1" >&2
    exit "${2:-2}"
}

absolute() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
    esac
}

# The capture options after "--", as given; --overwrite and --mute go to the join as well.
take_capture_options() {
    capture=("$@")
    join_options=()
    local option
    for option in "$@"; do
        case $option in
        --overwrite | --mute) join_options+=("$option") ;;
        --slice | --jobs | --capture | --join) die "$option is the script's to set" ;;
        esac
    done
}

check_common() {
    [[ $slices =~ ^[1-9][0-9]*$ ]] || die "SLICES must be a count of slices, 1 or more"
    [[ -x $kvt ]] || die "no kvt program at $kvt (build it, or give --kvt PATH)" 1
    out=$(absolute "$out")
    pieces="$out.pieces"
    local overwrite=0 option
    for option in "${join_options[@]}"; do
        [[ $option == --overwrite ]] && overwrite=1
    done
    if [[ -e $out && $overwrite -eq 0 ]]; then
        die "$out exists: give --overwrite after -- to replace it" 1
    fi
    if [[ -e $pieces && $overwrite -eq 0 ]]; then
        die "$pieces exists (pieces of an earlier run): remove it, or give --overwrite after --" 1
    fi
    mkdir -p "$pieces"
}
