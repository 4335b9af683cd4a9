#!/bin/sh
# Builds the .nam reader with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes it
# starting from the example models.
#   tests/nam/run_fuzzer.sh [SECONDS] [BUILD_DIR]
# Crashes are written to BUILD_DIR/crashes/. Needs clang++ and its fuzzer runtime (libclang-rt-14-dev on Debian 12).
set -eu
seconds=${1:-600}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${2:-"$repo/build-nam-fuzz"}
models="$repo/../shared/nam-models"
mkdir -p "$build/obj" "$build/corpus" "$build/crashes"

flags="-std=c++17 -O1 -g -fno-omit-frame-pointer -ffp-contract=off -fsanitize=fuzzer-no-link,address,undefined"
flags="$flags -fno-sanitize-recover=undefined -I$repo"
objects=""
for src in $(cd "$repo" && ls nam/*.cpp nam/*/*.cpp); do
    obj="$build/obj/$(echo "$src" | tr / _).o"
    extra=""
    case "$src" in
        nam/detail/kernels_avx2.cpp) extra="-mavx2" ;;
    esac
    clang++ $flags $extra -DNAM_HAVE_AVX2_KERNELS=1 -c "$repo/$src" -o "$obj"
    objects="$objects $obj"
done
clang++ $flags -fsanitize=fuzzer "$here/nam_fuzz.cpp" $objects -o "$build/nam_fuzz"

# Seeds: the small example models (the fuzzer's input size limit keeps out the large ones).
for f in wavenet.nam lstm.nam wavenet_condition_dsp.nam slimmable_wavenet.nam slimmable_container.nam \
         wavenet_a2_max.nam trainer-identity/linear_1.nam trainer-identity/linear_10.nam \
         trainer-identity/wavenet_minimal.nam; do
    cp "$models/$f" "$build/corpus/seed_$(basename "$f")"
done
cat > "$build/corpus/seed_convnet.nam" <<'JSON'
{"version":"0.5.4","architecture":"ConvNet","config":{"channels":2,"dilations":[1,2],"batchnorm":true,
"activation":"Tanh"},"weights":[0.1,-0.2,0.3,0.05,0.0,0.1,1.0,1.2,0.5,-0.5,0.1,0.2,0.00001,0.1,0.2,-0.1,0.3,0.2,
0.1,-0.3,0.4,0.0,-0.1,1.0,0.9,0.3,0.2,-0.2,0.1,0.00001,0.5,-0.5,0.1],"sample_rate":48000}
JSON

cd "$build"
./nam_fuzz -max_total_time="$seconds" -max_len=80000 -rss_limit_mb=2048 -timeout=20 \
    -dict="$here/nam_fuzz.dict" -artifact_prefix="$build/crashes/" -print_final_stats=1 corpus
