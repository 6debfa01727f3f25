#!/usr/bin/env bash
# Builds the restore and saved-files fuzzers with clang (libFuzzer, address and undefined-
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
mkdir -p "$build/corpus-saved_files"
timeout --kill-after=10 $((seconds + 40)) "$build/saved_files_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -artifact_prefix="$build/" -print_final_stats=1 "$build/corpus-saved_files" fuzz/corpus-saved_files
echo "fuzz: saved_files_fuzz ran ${seconds}s and found nothing"
mkdir -p "$build/corpus-iscsi_answers"
timeout --kill-after=10 $((seconds + 40)) "$build/iscsi_answers_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -artifact_prefix="$build/" -print_final_stats=1 "$build/corpus-iscsi_answers"
echo "fuzz: iscsi_answers_fuzz ran ${seconds}s and found nothing"
mkdir -p "$build/corpus-sendtargets"
timeout --kill-after=10 $((seconds + 40)) "$build/sendtargets_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -artifact_prefix="$build/" -print_final_stats=1 "$build/corpus-sendtargets"
echo "fuzz: sendtargets_fuzz ran ${seconds}s and found nothing"
