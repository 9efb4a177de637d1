#!/usr/bin/env bash
# Checks that no area includes a header of a later area.
#
#   check_includes.sh <source dir> <area>...
#
# The areas come in their order (the top CMakeLists.txt passes its VMERP_AREAS list). A file of an
# area, its tests/ folder included, may include the headers of its own area and of the areas before
# it; an area's tests may include the test support as well. The test support may include the areas
# up to src/framework; the program (src/app) and the benchmarks (bench) may include every area.
# A header is named from src/ ("platform/db/store.h") or, for the test support, as
# "testsupport/<name>.h"; a name found beside the including file belongs to its own area.
# Every folder under src/ that holds code must be one of the areas.
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <source dir> <area>..." >&2
  exit 2
fi
root=$1
shift
areas=("$@")
cd "$root" || exit 2

# The position of each area in the order, and the include prefix that names its headers.
declare -A rank prefix_area
framework_rank=-1
for i in "${!areas[@]}"; do
  a=${areas[$i]}
  rank[$a]=$i
  case $a in
    src/*) prefix_area[${a#src/}]=$a ;;
    tests/support) prefix_area[testsupport]=$a ;;
  esac
  [ "$a" = src/framework ] && framework_rank=$i
done
if [ "$framework_rank" -lt 0 ]; then
  echo "include order: src/framework is not in the list of areas" >&2
  exit 2
fi

# The area a file belongs to: the longest area that is a folder prefix of its path.
area_of_file() {
  local f=$1 best="" a
  for a in "${areas[@]}"; do
    if [[ $f == "$a"/* ]] && [ ${#a} -gt ${#best} ]; then best=$a; fi
  done
  printf '%s' "$best"
}

# The area a header name belongs to, or nothing for a header outside the project.
area_of_header() {
  local h=$1 best="" p
  for p in "${!prefix_area[@]}"; do
    if [[ $h == "$p"/* ]] && [ ${#p} -gt ${#best} ]; then best=$p; fi
  done
  [ -n "$best" ] && printf '%s' "${prefix_area[$best]}"
}

failures=0
fail() {
  echo "include order: $*" >&2
  failures=$((failures + 1))
}

# Code under src/ outside every area is never built: name it rather than let it pass unchecked.
while IFS= read -r f; do
  [ -n "$(area_of_file "$f")" ] || fail "$f: its folder is in no area of VMERP_AREAS (top CMakeLists.txt)"
done < <(find src -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) | sort)

while IFS= read -r f; do
  own=$(area_of_file "$f")
  [ -n "$own" ] || continue
  case $own in
    src/app | bench) continue ;;
    tests/support) limit=$framework_rank ;;
    *) limit=${rank[$own]} ;;
  esac
  in_tests=0
  [[ $f == "$own"/tests/* ]] && in_tests=1
  dir=$(dirname "$f")
  while IFS=: read -r line header; do
    [ -e "$dir/$header" ] && continue   # beside the file: its own area
    target=$(area_of_header "$header")
    [ -n "$target" ] || continue        # Qt, the system, generated files
    [ "$target" = tests/support ] && [ "$in_tests" = 1 ] && continue
    [ "$target" = "$own" ] && continue
    if [ "$target" = tests/support ] || [ "${rank[$target]}" -gt "$limit" ]; then
      fail "$f:$line: includes \"$header\": $own may not use $target, which comes after it"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' "$f" \
             | sed -E 's/^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]+)[">].*/\1:\2/')
done < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) | sort)

if [ "$failures" -gt 0 ]; then
  echo "include order: $failures fault(s) against the order of the areas" >&2
  exit 1
fi
echo "include order: every include keeps the order of the areas"
