#!/usr/bin/env bash
# Fails, naming each file, when a C++ source under src/ tests/ tools/ bench/
# fuzz/ is not as clang-format writes it with the house style (.clang-format).
# Fix a file with: clang-format -i --style=file <file>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is not installed (scripts/install-deps.sh brings it)" >&2
  exit 1
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
# --dry-run -Werror reports every place it would change and fails on any.
if ! git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    xargs -0 -r -n 50 -P 4 "$format" --style=file --dry-run -Werror --ferror-limit=1 2>"$report"; then
  grep -o '^[^:]*\.\(cpp\|h\)' "$report" | sort -u | sed 's/^/not formatted: /' >&2
  exit 1
fi
echo "check-format: every file is formatted"
