#!/usr/bin/env bash
# Builds every libFuzzer target of fuzz/ (each fuzz/<name>_fuzz.cpp) with clang
# (address and undefined-behaviour sanitizers), apart from the main g++ build,
# and runs them in turn, FUZZ_SECONDS (200) shared out equally among them.
# Exits non-zero when the build fails or a fuzzer finds a crash, a leak, a
# sanitizer report or a hang, or outlives its time; the input that did it is
# left in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${FUZZ_BUILD_DIR:-build-fuzz}
total=${FUZZ_SECONDS:-200}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
seconds=$((total / ${#targets[@]}))
((seconds > 0)) || seconds=1
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # New inputs go to the build folder's corpus; the seeds only start it:
  # fuzz/corpus for the restore, fuzz/<name>_corpus for any other target.
  seeds=()
  if [ "$name" = restore ]; then seeds+=(fuzz/corpus); elif [ -d "fuzz/${name}_corpus" ]; then seeds+=("fuzz/${name}_corpus"); fi
  options=()
  [ -f "fuzz/$name.dict" ] && options+=("-dict=fuzz/$name.dict")
  # The fuzzer stops itself after $seconds (one input may take up to -timeout
  # more); timeout ends a run that hangs anyway, and fails the job like a
  # finding.
  timeout --kill-after=10 $((seconds + 40)) "$build/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=8192 "${options[@]}" -artifact_prefix="$build/$target-" -print_final_stats=1 \
    "$corpus" "${seeds[@]}"
  echo "fuzz: $target ran ${seconds}s and found nothing"
done
