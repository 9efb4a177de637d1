#!/usr/bin/env bash
# Checks that the code the docs quote is the code in the tree.
#
#   check_doc_quotes.sh <source dir>
#
# In docs/*.md a fenced block right after a line
#
#   <!-- quoted from src/app/tests/tst_addwindow.cpp -->
#
# must stand, line for line, somewhere in that file (a file that is compiled and run with the
# tests, so the quoted example builds and works). Fails naming each block that does not.
set -uo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <source dir>" >&2
  exit 2
fi
cd "$1" || exit 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
blocks=0
for doc in docs/*.md; do
  # One file per quoted block: its first line names the quoted file and the doc's line.
  awk -v out="$work/block" '
    match($0, /^<!-- quoted from [^ ]+ -->$/) {
      path = $0; sub(/^<!-- quoted from /, "", path); sub(/ -->$/, "", path)
      want = NR + 1; next
    }
    want == NR && /^```/ { n++; f = out n; print path " " NR > f; inside = 1; want = 0; next }
    want == NR { n++; f = out n; print path " " NR " (no fenced block follows)" > f; want = 0; next }
    inside && /^```/ { inside = 0; close(f); next }
    inside { print > f }
  ' "$doc"
  for block in "$work"/block*; do
    [ -e "$block" ] || continue
    blocks=$((blocks + 1))
    read -r quoted line rest < "$block"
    if [ -n "$rest" ]; then
      echo "doc quotes: $doc:$line: $rest" >&2
      failures=$((failures + 1))
    elif [ ! -f "$quoted" ]; then
      echo "doc quotes: $doc:$line: $quoted does not exist" >&2
      failures=$((failures + 1))
    elif ! awk '
        NR == FNR { if (FNR > 1) q[++n] = $0; next }
        { f[++m] = $0 }
        END {
          if (n == 0) exit 1
          for (s = 1; s + n - 1 <= m; s++) {
            for (i = 1; i <= n && f[s + i - 1] == q[i]; i++) ;
            if (i > n) exit 0
          }
          exit 1
        }' "$block" "$quoted"; then
      echo "doc quotes: $doc:$line: the block is not, line for line, in $quoted" >&2
      failures=$((failures + 1))
    fi
    rm -f "$block"
  done
done

if [ "$failures" -gt 0 ]; then
  echo "doc quotes: $failures quoted block(s) differ from the code" >&2
  exit 1
fi
if [ "$blocks" -eq 0 ]; then
  echo "doc quotes: no quoted block found in docs/" >&2
  exit 1
fi
echo "doc quotes: $blocks quoted block(s) match the code"
