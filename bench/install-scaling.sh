#!/usr/bin/env bash
# How install cost grows with the number of files: qz5-install, headless,
# installs N files of 1 KB from one diskette folder, every other one packed
# (qz5-pack pack), for N = 100, 1,000 and 4,000, into an empty destination
# and into one that already holds 4,000 other files, next to cp -p of the
# same diskette files, the two alternating in every round. Prints the best
# per-file cost of each and the spread of its rounds (slowest over best).
# Goals: per-file cost at 4,000 files at most 1.3 times that at 100; 1,000
# files in at most 1.5 times cp -p's time; a full destination at most 1.3
# times an empty one.
# Usage: bench/install-scaling.sh [BUILD-DIR] [ROUNDS] [COUNTS...]
# (ROUNDS defaults to 5; the build's type is printed with the figures.)
# With BEFORE=OTHER_BUILD_DIR in the environment, that build's qz5-install
# runs too, in the same rounds, so that a change is measured against what
# it replaced under the same load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 4000)
install=$build/tools/qz5-install/qz5-install
pack=$build/tools/qz5-pack/qz5-pack
before=""
[ -z "${BEFORE:-}" ] || before=$(cd "$BEFORE" && pwd)/tools/qz5-install/qz5-install
for tool in "$install" "$pack" $before; do
  [ -x "$tool" ] || { echo "install-scaling.sh: $tool is not built" >&2; exit 1; }
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$root/bench/clock.sh"
best() { sort -n | head -1; }
spread() { sort -n | awk 'NR == 1 {b = $1} {w = $1} END {printf "%.2f", (b > 0) ? w / b : 0}'; }

# N files of 1 KB, named F0001.DAT ...; the content differs in every file.
make_files() {  # DIR COUNT PREFIX
  mkdir -p "$1"
  awk -v dir="$1" -v n="$2" -v p="$3" 'BEGIN {
    line = sprintf("%063d\n", 0)
    for (i = 1; i <= n; i++) {
      name = sprintf("%s/%s%04d.DAT", dir, p, i)
      body = ""
      for (k = 0; k < 16; k++) body = body sprintf("%07d %s", i, substr(line, 9))
      printf "%s", body > name
      close(name)
    }
  }'
}

# Every other file packed in place, under its own name.
pack_half() {  # DIR
  local file
  for file in "$1"/*[13579].DAT; do
    "$pack" pack --force "$file" "$file.packed" >/dev/null && mv "$file.packed" "$file"
  done
}

# The destination: empty, or holding 4,000 other files in C:\QZ5.
prepare_destination() {  # DIR full|empty
  rm -rf "$1" && mkdir -p "$1/QZ5"
  [ "$2" = empty ] || cp -p "$work/others"/* "$1/QZ5/"
}

run_installer() {  # COUNT full|empty [INSTALLER]
  prepare_destination "$work/c" "$2"
  local status=0 start
  now
  start=$now_ns
  "${3:-$install}" --diskette "A=$work/disk$1,$work/empty" --drive "C=$work/c" \
    --keys '<Enter><Enter>xx' >/dev/null 2>&1 || status=$?
  now
  echo $((now_ns - start))
  [ $status -eq 255 ] || { echo "install-scaling.sh: qz5-install ended with $status" >&2; exit 1; }
  local name
  for name in F0001.DAT F0002.DAT; do  # one packed, one plain: as made
    cmp -s "$work/plain$1/$name" "$work/c/QZ5/$name" ||
      { echo "install-scaling.sh: $name is not as made" >&2; exit 1; }
  done
  [ "$(ls "$work/disk$1" | wc -l)" -le "$(ls "$work/c/QZ5" | wc -l)" ] ||
    { echo "install-scaling.sh: files are missing" >&2; exit 1; }
}

run_copy() {  # COUNT full|empty
  prepare_destination "$work/c" "$2"
  local start
  now
  start=$now_ns
  cp -p "$work/disk$1"/* "$work/c/QZ5/"
  now
  echo $((now_ns - start))
}

make_files "$work/others" 4000 G
mkdir -p "$work/empty"
echo "build: ${build_type:-unknown}; best of $rounds rounds, spread = slowest / best"
per_round() { awk -v t="$1" -v n="$2" 'BEGIN {printf "%.1f", t / n / 1e3}'; }
printf '%8s %6s %14s %7s %12s %7s %7s' files dest "install us/f" spread "cp -p us/f" spread ratio
[ -z "$before" ] || printf ' %13s %7s %7s' "before us/f" spread ratio
echo
declare -A per_file
for count in "${counts[@]}"; do
  make_files "$work/plain$count" "$count" F
  cp -rp "$work/plain$count" "$work/disk$count"
  pack_half "$work/disk$count"
  for dest in empty full; do
    installs=() copies=() befores=()
    for _ in $(seq 1 "$rounds"); do
      [ -z "$before" ] || befores+=($(run_installer "$count" "$dest" "$before"))
      installs+=($(run_installer "$count" "$dest"))
      copies+=($(run_copy "$count" "$dest"))
    done
    install_ns=$(printf '%s\n' "${installs[@]}" | best)
    copy_ns=$(printf '%s\n' "${copies[@]}" | best)
    per_file[$count-$dest]=$(per_round "$install_ns" "$count")
    per_file[$count-$dest-cp]=$(per_round "$copy_ns" "$count")
    printf '%8s %6s %14s %7s %12s %7s %7s' "$count" "$dest" "${per_file[$count-$dest]}" \
      "$(printf '%s\n' "${installs[@]}" | spread)" "${per_file[$count-$dest-cp]}" \
      "$(printf '%s\n' "${copies[@]}" | spread)" \
      "$(awk -v a="$install_ns" -v b="$copy_ns" 'BEGIN {printf "%.2f", a / b}')"
    if [ -n "$before" ]; then
      before_ns=$(printf '%s\n' "${befores[@]}" | best)
      printf ' %13s %7s %7s' "$(per_round "$before_ns" "$count")" \
        "$(printf '%s\n' "${befores[@]}" | spread)" \
        "$(awk -v a="$before_ns" -v b="$copy_ns" 'BEGIN {printf "%.2f", a / b}')"
    fi
    echo
  done
done

ratio() { awk -v a="${per_file[$1]:-0}" -v b="${per_file[$2]:-0}" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN {print (r <= g) ? "met" : "missed"}'; }
first=${counts[0]}
last=${counts[${#counts[@]} - 1]}
r=$(ratio "$last-empty" "$first-empty")
echo "per file, $last against $first files: $r (goal: at most 1.3, $(verdict "$r" 1.3))"
r=$(ratio "$last-full" "$last-empty")
echo "per file, full against empty destination at $last: $r (goal: at most 1.3, $(verdict "$r" 1.3))"
if [ -n "${per_file[1000-empty]:-}" ]; then
  r=$(ratio 1000-empty 1000-empty-cp)
  echo "1,000 files against cp -p: $r (goal: at most 1.5, $(verdict "$r" 1.5))"
fi
