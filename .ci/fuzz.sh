#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers), apart from the main g++ build, and runs each of them for
# FUZZ_SECONDS (20) one after the other: 17 targets, some 6 minutes of
# fuzzing after the build. Prints one line per target (executions, coverage,
# peak memory, result); the fuzzer's own output goes to $build/<target>.log.
# Exits non-zero when the build fails or a fuzzer finds a crash, a leak, a
# sanitizer report or a hang, grows past its memory limit or outlives its
# time; the end of its log is printed and the input that did it is left in
# the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# One row per target: name, longest input, then extra fuzzer arguments (a
# dictionary, seed folders). Seed programs run first where a target has one.
targets=(
  "restore_fuzz 4096 -dict=fuzz/restore.dict fuzz/corpus"
  "codeset_fuzz 1024"
  "ufi_fuzz 4096 $build/ufi_seed_images"
  "profile_fuzz 4096 fuzz/profile_corpus"
  "saved_files_fuzz 8192 fuzz/corpus-saved_files"
  "dcbx_fuzz 2100 -len_control=0"
  "host_files_fuzz 8192"
  "iscsi_answers_fuzz 4096"
  "chap_defaults_fuzz 2048"
  "firmware_answers_fuzz 4096 -len_control=10"
  "sendtargets_fuzz 8192"
  "scsi_answers_fuzz 4096"
  "nic_function_answers_fuzz 2048"
  "iscsi_network_fuzz 8192"
  "iscsi_stats_fuzz 8192"
  "nic_attributes_fuzz 4096"
  "flash_region_fuzz 4096"
)
mkdir -p "$build/ufi_seed_images"
"$build/ufi_seeds" "$build/ufi_seed_images"

seconds=${FUZZ_SECONDS:-20}
echo "fuzz: ${#targets[@]} targets, ${seconds} s each"
# The value of one "stat::NAME: value" line of a log (0 when missing).
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -n 1 | grep . || echo 0; }
for row in "${targets[@]}"; do
  read -r name max_len extra <<<"$row"
  mkdir -p "$build/corpus-$name"
  log="$build/$name.log"
  # New inputs go to the build folder's corpus; seed folders only seed it. The
  # fuzzer stops itself after $seconds (one input may take up to -timeout
  # more); timeout ends a run that hangs anyway, and fails the job like a
  # finding. Diagnostic lines of the code under test stay out of the log.
  result=0
  # shellcheck disable=SC2086
  timeout --kill-after=10 $((seconds + 40)) "$build/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$max_len" -artifact_prefix="$build/$name-" -print_final_stats=1 \
    "$build/corpus-$name" $extra >/dev/null 2>"$log" || result=$?
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo 0)
  summary="$(stat number_of_executed_units "$log") runs, coverage $coverage, peak $(stat peak_rss_mb "$log") MB"
  if ((result != 0)); then
    tail -n 40 "$log"
    echo "fuzz: $name: $summary: FAILED (exit $result; its log: $log)"
    exit 1
  fi
  echo "fuzz: $name: $summary: nothing found"
done
