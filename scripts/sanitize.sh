#!/usr/bin/env bash
# Builds Kelvra with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs every test there.
# Any report fails the test that caused it.
#   scripts/sanitize.sh [ctest arguments ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export KELVRA_BUILD_DIR="${KELVRA_BUILD_DIR:-$top/build-asan}"
export KELVRA_BUILD_TYPE=Debug
export KELVRA_CMAKE_ARGS="-DKELVRA_BENCH=OFF"
# CMake takes these when it first configures the build folder.
export CXXFLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
export LDFLAGS="-fsanitize=address,undefined"
# Leaks of the ODBC driver manager and the drivers it loads (their per-process caches) are not ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$top/scripts/test.sh" "$@"
