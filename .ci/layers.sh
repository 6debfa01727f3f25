#!/usr/bin/env bash
# The layer check: no file includes a header of a folder above its own, and no
# object of the library uses a symbol that only a folder above its own defines;
# the simulator (sim/) includes and uses nothing of the backend.
# Usage: .ci/layers.sh [build dir]   (the object check needs a built tree)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

# The layers, lowest first. A folder may use its own layer and those below,
# except the layers it is kept apart from (below).
declare -A rank=(
  [ground]=0     # the host root and the checked open; includes nothing of the project
  [engine]=1     # node store, tags, validation, log, dump and restore, VEXO_* calls
  [host]=2       # host services: files, locks, compression, clock, host facts, tool runner, driver seam
  [hierarchy]=3  # the schema tables and the generic builder
  [transport]=4  # device nodes, mailbox, status map, command table and wrappers, firmware records
  [backend]=5    # handlers and loaders, one folder per subsystem
  [swima]=6      # the IMA face
  [sim]=7        # the simulated adapter (never in libvexo.so)
  [tools]=8      # the command-line client (never in libvexo.so)
)
# Layers below a folder that it still may not use: the simulator stands in
# for the drivers and firmware and uses nothing of the library's backend (a
# layout both need lives in transport/).
declare -A apart=(
  [sim]="backend"
)

failures=0
fail() {
  echo "layers: $*" >&2
  failures=$((failures + 1))
}

# Includes: the first folder of a quoted include names its layer.
for folder in "${!rank[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file _ include; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/;t;d' <<<"$include")
    [ -n "$target" ] && [ -n "${rank[$target]:-}" ] || continue
    if ((rank[$target] > rank[$folder])); then
      fail "$file includes $(sed -E 's/.*#include (".*").*/\1/' <<<"$include"), a layer above $folder/"
    elif [[ " ${apart[$folder]:-} " == *" $target "* ]]; then
      fail "$file includes $(sed -E 's/.*#include (".*").*/\1/' <<<"$include"), a layer $folder/ keeps apart from"
    fi
  done < <(grep -rn --include='*.h' --include='*.cpp' '^#include "' "$folder" || true)
done

# Symbols: every undefined symbol of a library object must be defined in its
# own layer or below.
objects="$build/CMakeFiles/vexo_objects.dir"
if [ ! -d "$objects" ]; then
  echo "layers: no objects in $objects; build first" >&2
  exit 1
fi
defs=$(mktemp)
uses=$(mktemp)
trap 'rm -f "$defs" "$uses"' EXIT
while IFS= read -r object; do
  folder=${object#"$objects"/}
  folder=${folder%%/*}
  [ -n "${rank[$folder]:-}" ] || continue
  nm --defined-only --extern-only "$object" | awk -v r="${rank[$folder]}" '{print $NF, r}' >>"$defs"
  nm --undefined-only "$object" | awk -v r="${rank[$folder]}" -v o="${object#"$objects"/}" '{print $NF, r, o}' >>"$uses"
done < <(find "$objects" -name '*.o' | sort)
# Lowest layer defining each symbol, then every use below it.
while read -r symbol user object definer; do
  fail "${object%.o} (layer $user) uses $(c++filt "$symbol"), defined in layer $definer"
done < <(awk 'NR == FNR { if (!($1 in low) || $2 < low[$1]) low[$1] = $2; next }
              ($1 in low) && low[$1] > $2 { print $1, $2, $3, low[$1] }' "$defs" "$uses")

# The simulator's objects use no symbol that only a layer it keeps apart
# from defines.
sim_objects="$build/CMakeFiles/vexo_sim.dir/sim"
if [ -d "$sim_objects" ]; then
  sim_uses=$(mktemp)
  trap 'rm -f "$defs" "$uses" "$sim_uses"' EXIT
  while IFS= read -r object; do
    nm --defined-only --extern-only "$object" | awk -v r="${rank[sim]}" '{print $NF, r}' >>"$defs"
    nm --undefined-only "$object" | awk -v o="${object#"$sim_objects"/}" '{print $NF, o}' >>"$sim_uses"
  done < <(find "$sim_objects" -name '*.o' | sort)
  apart_ranks=$(for folder in ${apart[sim]}; do echo "${rank[$folder]}"; done)
  while read -r symbol object; do
    fail "sim/${object%.o} uses $(c++filt "$symbol"), defined only in ${apart[sim]}/"
  done < <(awk -v apart="$apart_ranks" 'BEGIN { n = split(apart, a, "\n"); for (i = 1; i <= n; ++i) kept[a[i]] = 1 }
              NR == FNR { if ($2 in kept) in_apart[$1] = 1; else elsewhere[$1] = 1; next }
              ($1 in in_apart) && !($1 in elsewhere) { print $1, $2 }' "$defs" "$sim_uses")
fi

if ((failures > 0)); then
  echo "layers: $failures violation(s); the layers are listed in .ci/layers.sh and docs/architecture.md" >&2
  exit 1
fi
echo "layers: clean"
