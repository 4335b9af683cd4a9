#!/usr/bin/env bash
# usage: bench/switch-compare.sh OLD_BUILD NEW_BUILD [CPU] [ROUNDS] [extra processor_bench options...]
# The amp-model switch section of processor_bench, old and new build interleaved on one pinned core; prints each
# round's table rows prefixed with the build, then the medians of every row over the rounds.
set -euo pipefail
old=$1 new=$2 cpu=${3:-0} rounds=${4:-3}
shift $(( $# < 4 ? $# : 4 ))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
    for build in old new; do
        dir=$old
        [[ $build == new ]] && dir=$new
        taskset -c "$cpu" "$dir/bench/processor/processor_bench" --sections switch --cpu "$cpu" "$@" 2>/dev/null |
            grep -E '^\| [a-z]' | grep -v '^| configuration' | sed "s/^/$build /" >>"$out/rows"
    done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
# configuration | rate | block | median ms of each round, old then new, and the ratio of the medians
python3 - "$out/rows" <<'PY'
import sys, statistics, collections
rows = collections.defaultdict(lambda: {"old": [], "new": []})
for line in open(sys.argv[1]):
    build, rest = line.split(" ", 1)
    cells = [c.strip() for c in rest.strip().strip("|").split("|")]
    rows[tuple(cells[:3])][build].append(float(cells[3]))
print("| configuration | rate | block | old median ms (rounds) | new median ms (rounds) | new / old |")
print("|---|---|---|---|---|---|")
for key, v in rows.items():
    o, n = statistics.median(v["old"]), statistics.median(v["new"])
    fmt = lambda xs: ", ".join(f"{x:.2f}" for x in xs)
    print(f"| {' | '.join(key)} | {o:.2f} ({fmt(v['old'])}) | {n:.2f} ({fmt(v['new'])}) | {n / o:.2f} |")
PY
