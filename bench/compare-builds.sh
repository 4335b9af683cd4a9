#!/usr/bin/env bash
# Runs one benchmark from two build trees in turn (old, new, old, new, ...), pinned to one core, so that other work
# on the machine spoils both sides alike. Every run's output is kept; the lines that match --grep are printed
# under a heading that names the round, the side and the load average when the run started.
#
#   bench/compare-builds.sh [options] OLD_BUILD NEW_BUILD -- BENCH [ARGS...] [-- BENCH [ARGS...] ...]
#     -c, --cpu N       core to pin to with taskset (default 6)
#     -r, --rounds N    pairs of runs (default 3)
#     -g, --grep RE     extended regex of the lines to print (default: every line)
#     -o, --out DIR     where the outputs are kept (default: a new directory under /tmp)
#     --new-first       start each round with the new build (to see whether the order matters)
#   BENCH is a path inside the build trees (bench/nam/nam_bench) or, if it starts with /, a program run as is with
#   the build tree's path put in place of every {build} in ARGS. Several benchmarks, each after its own --, run
#   in every round one after the other, each old then new (a benchmark and its baseline measured in one run).
#
# Example: bench/compare-builds.sh -r 4 -g '^\| all \|' ../veltrane-old/build build -- \
#              bench/processor/processor_bench --sections steady --configs all --rates 48000 --blocks 128 --cpu 6
set -euo pipefail

cpu=6
rounds=3
grep_re=''
out=''
new_first=0
while [[ $# -gt 0 && $1 != -- ]]; do
    case $1 in
        -c|--cpu) cpu=$2; shift 2 ;;
        -r|--rounds) rounds=$2; shift 2 ;;
        -g|--grep) grep_re=$2; shift 2 ;;
        -o|--out) out=$2; shift 2 ;;
        --new-first) new_first=1; shift ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) break ;;
    esac
done
if [[ $# -lt 4 || $3 != -- ]]; then
    echo "usage: $0 [options] OLD_BUILD NEW_BUILD -- BENCH [ARGS...] [-- BENCH ...]  (see --help)" >&2
    exit 2
fi
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
shift 3
[[ -n $out ]] || out=$(mktemp -d /tmp/compare-builds.XXXXXX)
mkdir -p "$out"

# Each benchmark is kept as one tab-joined line of its words.
COMMANDS=()
current=()
for word in "$@"; do
    if [[ $word == -- ]]; then
        ((${#current[@]})) && COMMANDS+=("$(printf '%s\t' "${current[@]}")")
        current=()
    else
        current+=("$word")
    fi
done
((${#current[@]})) && COMMANDS+=("$(printf '%s\t' "${current[@]}")")

program_in() { # bench build
    if [[ $1 == /* ]]; then echo "$1"; else echo "$2/$1"; fi
}
for command in "${COMMANDS[@]}"; do
    IFS=$'\t' read -r -a words <<<"$command"
    for side in "$old_build" "$new_build"; do
        p=$(program_in "${words[0]}" "$side")
        [[ -x $p ]] || { echo "not an executable: $p" >&2; exit 2; }
    done
done

run_side() { # round index label build
    local round=$1 index=$2 label=$3 build=$4 words args=() a load
    IFS=$'\t' read -r -a words <<<"${COMMANDS[$index]}"
    for a in "${words[@]:1}"; do args+=("${a//\{build\}/$build}"); done
    local file="$out/round$round-bench$((index + 1))-$label.txt"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    echo "### round $round, ${words[0]##*/} $label, load $load"
    taskset -c "$cpu" "$(program_in "${words[0]}" "$build")" "${args[@]}" >"$file" 2>&1 || echo "(exit status $?)"
    if [[ -n $grep_re ]]; then grep -E -- "$grep_re" "$file" || true; else cat "$file"; fi
}

echo "# $(date -u +%FT%TZ) core $cpu, $rounds rounds; old $old_build ($(git -C "$old_build/.." rev-parse --short HEAD 2>/dev/null || echo '?')), new $new_build ($(git -C "$new_build/.." rev-parse --short HEAD 2>/dev/null || echo '?'))"
for command in "${COMMANDS[@]}"; do echo "# command: ${command//$'\t'/ }"; done
echo "# outputs in $out"
for ((r = 1; r <= rounds; ++r)); do
    for ((i = 0; i < ${#COMMANDS[@]}; ++i)); do
        if ((new_first)); then
            run_side "$r" "$i" new "$new_build"
            run_side "$r" "$i" old "$old_build"
        else
            run_side "$r" "$i" old "$old_build"
            run_side "$r" "$i" new "$new_build"
        fi
    done
done
echo "# load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
