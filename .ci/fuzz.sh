#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers), apart from the main g++ build, and runs each of them for its
# share of FUZZ_TOTAL_SECONDS (240), at least 20 s each, or for FUZZ_SECONDS
# each when that is set. Exits non-zero when the build fails or a fuzzer finds
# a crash, a leak, a sanitizer report or a hang, or outlives its time; the
# input that did it is left in the build folder.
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

total=${FUZZ_TOTAL_SECONDS:-240}
share=$((total / ${#targets[@]}))
((share >= 20)) || share=20
seconds=${FUZZ_SECONDS:-$share}
for row in "${targets[@]}"; do
  read -r name max_len extra <<<"$row"
  mkdir -p "$build/corpus-$name"
  # New inputs go to the build folder's corpus; seed folders only seed it. The
  # fuzzer stops itself after $seconds (one input may take up to -timeout
  # more); timeout ends a run that hangs anyway, and fails the job like a
  # finding. Diagnostic lines of the code under test stay out of the log.
  # shellcheck disable=SC2086
  timeout --kill-after=10 $((seconds + 40)) "$build/$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len="$max_len" -artifact_prefix="$build/$name-" -print_final_stats=1 \
    "$build/corpus-$name" $extra >/dev/null
  echo "fuzz: $name ran ${seconds}s and found nothing"
done
