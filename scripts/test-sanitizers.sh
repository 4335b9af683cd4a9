#!/usr/bin/env bash
# Builds the test suite twice more, once with ThreadSanitizer and once with AddressSanitizer and UBSan, each in its
# own build folder, and runs every test in each. Exits non-zero when a build fails or any test fails or reports;
# a failure in the first build still lets the second one run.
#
#   scripts/test-sanitizers.sh [thread|address]   (default: both, thread first)
#
# VELTRANE_TSAN_BUILD_DIR and VELTRANE_ASAN_BUILD_DIR move the build folders (default build-tsan and build-asan);
# VELTRANE_JOBS limits the build and test parallelism (default: every core).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VELTRANE_JOBS:-$(nproc)}"

# Any report fails the test that caused it; leaks count too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1 detect_stack_use_after_return=1 strict_init_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1 halt_on_error=1}"
tsan_options="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=4}"

# Races inside the framework itself, not in code of ours; each entry says where and why it is harmless here.
write_tsan_suppressions() {
    cat > "$1" <<'SUPPRESSIONS'
# JUCE 7.0.5's JACK device writes its active-channel masks after activating the client, while the JACK process
# thread may already read them; the first callbacks can see a stale mask. Only the standalone program's start-up.
race:juce::JackAudioIODevice::updateActivePorts
# GLib's D-Bus worker, type system and slice allocator synchronise through futexes ThreadSanitizer cannot see, so the
# calls they make look racy or doubly locked. Only the credential store's Secret Service calls run through them.
called_from_lib:libglib-2.0.so.0
called_from_lib:libgobject-2.0.so.0
called_from_lib:libgio-2.0.so.0
called_from_lib:libsecret-1.so.0
# JUCE 7.0.5's curl stream: cancel() from another thread clears the handle under the stream's cleanup lock while the
# reading thread tests it for an error without that lock. The client cancels only requests it has already given up.
race:juce::WebInputStream::Pimpl::cleanup
SUPPRESSIONS
}

# The framework opens the X libraries itself and closes them at exit, which takes their globals with them, so the
# leak check would count everything they still reach as leaked. Loaded up front, they stay.
x_library_preload() {
    local found="" lib path
    for lib in libX11.so.6 libXext.so.6 libXcursor.so.1 libXinerama.so.1 libXrandr.so.2 libXrender.so.1; do
        path="$(ldconfig -p | awk -v name="$lib" '$1 == name { print $NF; exit }')"
        [[ -n "$path" ]] && found="${found:+$found:}$path"
    done
    echo "$found"
}

# Instrumented code runs several times slower, hence the longer limit than the plain run's.
run_tests() {
    local build_dir="$1" sanitize="$2" status=0
    cd "$build_dir" || return 1
    if [[ "$sanitize" == thread ]]; then
        write_tsan_suppressions "$build_dir/tsan-suppressions.txt"
        TSAN_OPTIONS="$tsan_options suppressions=$build_dir/tsan-suppressions.txt" \
            ctest --output-on-failure -j"$jobs" --timeout 2400 || status=1
    else
        ctest --output-on-failure -j"$jobs" --timeout 2400 -E '^standalone_(window|scenario)_tests$' || status=1
        LD_PRELOAD="$(x_library_preload)" ASAN_OPTIONS="$ASAN_OPTIONS verify_asan_link_order=0" \
            ctest --output-on-failure --timeout 2400 -R '^standalone_(window|scenario)_tests$' --no-tests=ignore || status=1
    fi
    return $status
}

failed=()
run_checked_build() {
    local sanitize="$1" build_dir="$2"
    local started=$SECONDS
    echo "== ${sanitize}: configure and build in ${build_dir}"
    if ! cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVELTRANE_SANITIZE="$sanitize" -DVELTRANE_BUILD_BENCH=OFF \
        || ! cmake --build "$build_dir" -j"$jobs"; then
        echo "== ${sanitize}: build FAILED after $((SECONDS - started)) s"
        failed+=("$sanitize build")
        return
    fi
    echo "== ${sanitize}: built in $((SECONDS - started)) s; running the tests"
    local tests_started=$SECONDS
    if (run_tests "$build_dir" "$sanitize"); then
        echo "== ${sanitize}: tests passed in $((SECONDS - tests_started)) s, $((SECONDS - started)) s in all"
    else
        echo "== ${sanitize}: tests FAILED after $((SECONDS - tests_started)) s, $((SECONDS - started)) s in all"
        failed+=("$sanitize tests")
    fi
}

case "${1:-both}" in
    thread) run_checked_build thread "${VELTRANE_TSAN_BUILD_DIR:-$here/build-tsan}" ;;
    address) run_checked_build address,undefined "${VELTRANE_ASAN_BUILD_DIR:-$here/build-asan}" ;;
    both)
        run_checked_build thread "${VELTRANE_TSAN_BUILD_DIR:-$here/build-tsan}"
        run_checked_build address,undefined "${VELTRANE_ASAN_BUILD_DIR:-$here/build-asan}"
        ;;
    *) echo "usage: $0 [thread|address]" >&2; exit 2 ;;
esac

if ((${#failed[@]} > 0)); then
    echo "== sanitizer checks failed: ${failed[*]}"
    exit 1
fi
echo "== sanitizer checks passed"
