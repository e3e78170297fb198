#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the core libraries' sources (platform,
# protocol, site, codec) with the compile commands of a build folder; fails on
# any finding. Usage: scripts/tidy.sh [build-dir] [jobs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
jobs="${2:-4}"
[ -f "$build/compile_commands.json" ] || "$root/scripts/build.sh" "$build" -- kv_platform
tidy="${CLANG_TIDY:-clang-tidy}"
# clang reads GCC's compile commands, less the options only GCC knows.
commands="$(mktemp -d)"
trap 'rm -rf "$commands"' EXIT
python3 - "$build/compile_commands.json" "$commands/compile_commands.json" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
for entry in entries:
    entry["command"] = re.sub(r" -fvect-cost-model=\S+| -fno-tree-\S+", "", entry["command"])
json.dump(entries, open(sys.argv[2], "w"))
PY
cd "$root"
git ls-files -z -- 'src/platform/*.cpp' 'src/protocol/*.cpp' 'src/site/*.cpp' 'src/codec/*.cpp' |
  xargs -0 -r -n 4 -P "$jobs" "$tidy" -p "$commands" --quiet
echo "tidy: the core libraries are clean"
