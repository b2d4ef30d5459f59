#!/usr/bin/env bash
# Builds Kestrane with AddressSanitizer and UndefinedBehaviorSanitizer in
# ./build-sanitize and runs every test under them, headless. Any report
# fails the run. Leaks are suppressed only for the third-party libraries
# named in scripts/sanitize-lsan.supp (the font configuration library);
# no frame of Kestrane's own is ever suppressed.
# Extra arguments go to the build tool (for example -j4, or --target
# kst_cdi_tests to build one test program); KESTRANE_TESTS, a regular
# expression, runs only the tests whose names match it.
#
# `scripts/sanitize.sh thread [-jN]` builds with ThreadSanitizer instead, in
# ./build-tsan, and runs the window-free tests of the steps that compute
# lines on worker threads, at 8 threads (KESTRANE_THREADS), and the wave
# basis's thread tests (offscreen windows; races inside Qt's own threads are
# suppressed); any race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

if [[ "${1:-}" == "thread" ]]; then
  shift
  flags="-fsanitize=thread -fno-omit-frame-pointer -g"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  targets=(kst_core_tests kst_cdi_engine_tests kst_deconvolution_engine_tests kst_conversion_engine_tests
           kst_deconvolution_tests)
  present=()
  for t in "${targets[@]}"; do
    if cmake --build build-tsan --target help | grep -q "^$t:"; then present+=("$t"); fi
  done
  cmake --build build-tsan "$@" --target "${present[@]}"
  export QT_QPA_PLATFORM=offscreen
  export KESTRANE_THREADS=8
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/sanitize-tsan.supp"
  cd build-tsan
  ctest --output-on-failure -j "${KESTRANE_TEST_JOBS:-4}" --timeout 1200 \
    -R '^(CdiThreads|CdiRun|CdiTransform|CdiProfiles|CdiTables|FitThreads|DeconvolutionRun|CnvThreads|WorkerPool|WaveBasisThreads)\.'
  exit 0
fi
# UBSan's dynamic-type check (vptr) wants the type information of every
# class whose pointer is checked; the window-free tests link no window
# classes (CApplication), so that one check is left out.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-sanitize "$@"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The fault-injection sweeps of the steps fail every write, sync, rename and
# close of a run in turn, not a sample of them.
export KESTRANE_FAULT_SWEEP=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize-lsan.supp:print_suppressions=0"
cd build-sanitize
ctest --output-on-failure -j "${KESTRANE_TEST_JOBS:-4}" --timeout 1200 ${KESTRANE_TESTS:+-R "$KESTRANE_TESTS"}
