#!/usr/bin/env bash
# Builds everything twice (Release, and Debug with AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test of both builds under a virtual display; then builds the saved-state fuzzer
# with clang and runs it for about a minute.
source "$(dirname "$0")/common.sh"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$repo/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
passed=0
failed=0
for preset in release asan fuzz; do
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
