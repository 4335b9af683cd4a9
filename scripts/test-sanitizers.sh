#!/usr/bin/env bash
# Builds the test suite twice more, once with ThreadSanitizer and once with AddressSanitizer and UBSan, each in its
# own build folder, and runs every test in each. Exits non-zero when a build fails or any test fails or reports.
#
#   scripts/test-sanitizers.sh [thread|address]   (default: both, thread first)
#
# VELTRANE_TSAN_BUILD_DIR and VELTRANE_ASAN_BUILD_DIR move the build folders (default build-tsan and build-asan);
# VELTRANE_JOBS limits the build and test parallelism (default: every core).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VELTRANE_JOBS:-$(nproc)}"

# Any report fails the test that caused it; leaks count too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1 detect_stack_use_after_return=1 strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"

# Races inside the framework itself, not in code of ours; each line says where and why it is harmless here.
write_tsan_suppressions() {
    cat > "$1" <<'SUPPRESSIONS'
# JUCE 7.0.5's JACK device writes its active-channel masks after activating the client, while the JACK process
# thread may already read them; the first callbacks can see a stale mask. Only the standalone program's start-up.
race:juce::JackAudioIODevice::updateActivePorts
SUPPRESSIONS
}

run_checked_build() {
    local sanitize="$1" build_dir="$2"
    local started=$SECONDS
    echo "== ${sanitize}: configure and build in ${build_dir}"
    cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELTRANE_SANITIZE="$sanitize" -DVELTRANE_BUILD_BENCH=OFF
    cmake --build "$build_dir" -j"$jobs"
    echo "== ${sanitize}: built in $((SECONDS - started)) s; running the tests"
    local tests_started=$SECONDS
    (
        if [[ "$sanitize" == thread ]]; then
            write_tsan_suppressions "$build_dir/tsan-suppressions.txt"
            export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=4} suppressions=$build_dir/tsan-suppressions.txt"
        fi
        cd "$build_dir"
        # Instrumented code runs several times slower, hence the longer limit than the plain run's.
        ctest --output-on-failure -j"$jobs" --timeout 2400
    )
    echo "== ${sanitize}: tests passed in $((SECONDS - tests_started)) s, $((SECONDS - started)) s in all"
}

which="${1:-both}"
case "$which" in
    thread|both) run_checked_build thread "${VELTRANE_TSAN_BUILD_DIR:-$here/build-tsan}" ;;&
    address|both) run_checked_build address,undefined "${VELTRANE_ASAN_BUILD_DIR:-$here/build-asan}" ;;
    thread) ;;
    *) echo "usage: $0 [thread|address]" >&2; exit 2 ;;
esac
