#!/usr/bin/env bash
# Builds everything twice (Release, and Debug with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds under a virtual display; then the engine and state tests
# under ThreadSanitizer; then builds the saved-state fuzzer with clang and runs it for about a
# minute. The sanitizers' options come with each test preset (CMakePresets.json), so a ctest run
# by hand behaves the same. The AddressSanitizer tests run with intercept_tls_get_addr=0: clang 14's
# runtime takes a thread-local block of a library loaded at run time (the plug-in bundle the host
# tests load) for an old glibc's block whenever its address happens to end in one particular offset,
# and its leak check then reads a wrong range and crashes after the tests have passed, depending only
# on where the allocator put that block.
source "$(dirname "$0")/common.sh"

status=0
passed=0
failed=0
for preset in release asan tsan fuzz; do
    echo "=== $preset: build"
    configure_and_build "$preset"
    echo "=== $preset: tests"
    log="build/$preset/ctest-summary.log"
    if ! xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset "$preset" -j 4 2>&1 | tee "$log"; then
        status=1
    fi
    # ctest closes with "N% tests passed, F tests failed out of T".
    summary=$(grep -E "tests failed out of [0-9]+" "$log" | tail -n 1 || true)
    if [ -z "$summary" ]; then
        status=1
        continue
    fi
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
    bad=$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<< "$summary")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done
echo "all presets: $passed passed, $failed failed"
exit $status
