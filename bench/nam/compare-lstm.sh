#!/bin/bash
# compare-lstm.sh OLD_BUILD NEW_BUILD [ROUNDS] [CORE] [MODEL]
# Runs nam_bench of two builds on one model in turn (old, new, old, new, ...), pinned to one core, and prints each
# round's real-time factors for blocks 64/128/512 with the median per build and block and the new/old ratio.
set -eu
OLD=$1 NEW=$2 ROUNDS=${3:-6} CORE=${4:-10}
MODEL=${5:-$(dirname "$0")/../../../shared/nam-models/lstm.nam}
declare -A sums
for r in $(seq "$ROUNDS"); do
    for which in old new; do
        build=$OLD; [ "$which" = new ] && build=$NEW
        line=$(taskset -c "$CORE" "$build/bench/nam/nam_bench" "$MODEL" --runs 7 --seconds 10 | awk '/^block/ {printf "%s ", $4}')
        echo "round $r $which: $line"
        sums[$which]="${sums[$which]:-}$line"$'\n'
    done
done
python3 - "${sums[old]}" "${sums[new]}" <<'PY'
import statistics, sys
old = [list(map(float, l.split())) for l in sys.argv[1].strip().splitlines()]
new = [list(map(float, l.split())) for l in sys.argv[2].strip().splitlines()]
for i, block in enumerate((64, 128, 512)):
    o = [r[i] for r in old]; n = [r[i] for r in new]
    ratios = [b / a for a, b in zip(o, n)]
    print(f"block {block:4d}: old median {statistics.median(o):.4f} [{min(o):.4f}-{max(o):.4f}]  "
          f"new median {statistics.median(n):.4f} [{min(n):.4f}-{max(n):.4f}]  new/old {statistics.median(n) / statistics.median(o):.3f} "
          f"(per-round {min(ratios):.3f}-{max(ratios):.3f})")
PY
