#!/usr/bin/env bash
# The amp model's share of the whole chain, measured inside one processor_bench run: a flat perf profile (cpu-clock)
# of the gate + 14 pedals at 48 kHz / 128, its samples split into the amp model (nam::, the model slot, and the
# memmove/memset its history buffers call), the bench's own setup (signal generation, model loading, the kernel) and
# everything else. whole / model is the chain's cost over the model's, both measured in the same seconds on the same
# core, so the machine's other load spoils it far less than two separate runs.
#
#   bench/model-share.sh BUILD [LABEL] [SECONDS] [CORE]     (defaults: share, 30, 6)
# Leaves LABEL.data (the profile) and LABEL.symbols (the flat table) in the current directory.
set -euo pipefail
build=$1
label=${2:-share}
seconds=${3:-30}
core=${4:-6}

taskset -c "$core" perf record -q -e cpu-clock -F 4000 -o "$label.data" \
    "$build/bench/processor/processor_bench" --sections steady --configs all --rates 48000 --blocks 128 \
    --seconds "$seconds" --rounds 2 --cpu "$core" >"$label.bench" 2>&1
perf report -i "$label.data" --no-children --sort dso,symbol -F overhead,dso,sym --percent-limit 0 2>/dev/null \
    | grep -E '^ +[0-9]' | sort -rn >"$label.symbols"

awk -v label="$label" '
    { share = $1 + 0 }
    # __sin_fma is the bench signal generator, which runs between the timed blocks.
    /GuitarSignal|__sin_fma|bench::measure|\[k\]|ld-linux|do_lookup|_dl_|nam::.*(load|Reset|parse|json)|operator new|malloc|free/ {
        setup += share; next }
    /nam::|NamModelSlot|__memmove_avx512|__memset_avx512/ { model += share; next }
    { rest += share }
    END { printf "%s: model %.2f%%, rest of the chain %.2f%%, setup %.2f%% -> whole / model %.3f\n",
                 label, model, rest, setup, (model + rest) / model }' "$label.symbols"
grep '^| gate' "$label.bench" | awk -F'|' '{ printf "  CPU s / s audio %s, p99 / period %s, output hash %s\n", $5, $11, $15 }'
