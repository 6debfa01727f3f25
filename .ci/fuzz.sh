#!/usr/bin/env bash
# Builds the fuzzers (restore, firmware answers) with clang (libFuzzer, address and undefined-
# behaviour sanitizers), apart from the main g++ build, and runs each for
# FUZZ_SECONDS (60) seconds. Exits non-zero when the build fails or the fuzzer
# finds a crash, a leak, a sanitizer report or a hang, or outlives its time;
# the input that did it is left in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/corpus"
# New inputs go to the build folder's corpus; fuzz/corpus only seeds it. The
# fuzzer stops itself after $seconds (one input may take up to -timeout more);
# timeout ends a run that hangs anyway, and fails the job like a finding.
timeout --kill-after=10 $((seconds + 40)) "$build/restore_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict=fuzz/restore.dict -artifact_prefix="$build/" -print_final_stats=1 "$build/corpus" fuzz/corpus
echo "fuzz: restore_fuzz ran ${seconds}s and found nothing"
# The maintenance handlers against random firmware answers (no seed corpus).
mkdir -p "$build/answers-corpus"
timeout --kill-after=10 $((seconds + 40)) "$build/firmware_answers_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -len_control=10 -artifact_prefix="$build/" -print_final_stats=1 "$build/answers-corpus"
echo "fuzz: firmware_answers_fuzz ran ${seconds}s and found nothing"
