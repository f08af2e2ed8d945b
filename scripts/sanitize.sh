#!/usr/bin/env bash
# The tree built with the address and undefined-behaviour sanitizers (the CMake preset
# "sanitize") into build-sanitize/, and its tests run there, as `scripts/check.sh --sanitize`.
# A memory error, a leak, a new/delete or malloc/free mismatch, or any undefined behaviour
# fails the test that meets it, with the sanitizer's report in the test's output.
#
# The tests labelled slow-under-sanitizers only run out of time under the sanitizers, and those
# labelled bounds-memory bound the app's memory, which the sanitizers' shadow outgrows; they are
# left out unless QUORVEL_SANITIZE_ALL=1. Arguments go to CTest (e.g. -R PayloadSieve).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-sanitize
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
# The fonts the app's pictures need: copied from the usual build when it has them.
if [ -d build/resources/fonts ]; then
  mkdir -p "$build/resources/fonts"
  cp -n build/resources/fonts/* "$build/resources/fonts/"
fi
bash scripts/fetch-fonts.sh "$build/resources/fonts"
cmake --preset sanitize "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

here=$PWD
# alloc_dealloc_mismatch: memory freed by a different family than allocated it (the fault of
# units that configure a library differently). verify_asan_link_order=0: some tests preload
# libfaketime into the app. The suppressions name leaks of the system's own libraries only.
export ASAN_OPTIONS="alloc_dealloc_mismatch=1:detect_leaks=1:strict_init_order=1:verify_asan_link_order=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize-suppressions.txt:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
skip=(-LE 'slow-under-sanitizers|bounds-memory')
if [ "${QUORVEL_SANITIZE_ALL:-}" = 1 ]; then skip=(); fi
cd "$build"
ctest --output-on-failure -j "$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))" --timeout 600 "${skip[@]}" "$@"
