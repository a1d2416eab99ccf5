#!/usr/bin/env bash
# How install cost grows with the number of files: qz5-install, headless,
# installs N plain files of 1 KB from one diskette folder, for N = 100,
# 1,000 and 4,000, into an empty destination and into one that already
# holds 4,000 other files, next to cp -p of the same files. Prints the
# per-file cost of each. Goals: per-file cost at 4,000 files at most 1.3
# times that at 100; 1,000 files in at most 4 times cp -p's time; a full
# destination at most 1.3 times an empty one.
# Usage: bench/install-scaling.sh [BUILD-DIR] [ROUNDS] [COUNTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 4000)
install=$build/tools/qz5-install/qz5-install
[ -x "$install" ] || { echo "install-scaling.sh: $install is not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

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

# The destination: empty, or holding 4,000 other files in C:\QZ5.
prepare_destination() {  # DIR full|empty
  rm -rf "$1" && mkdir -p "$1/QZ5"
  [ "$2" = empty ] || cp -p "$work/others"/* "$1/QZ5/"
}

run_installer() {  # COUNT full|empty
  prepare_destination "$work/c" "$2"
  local status=0 start
  start=$(now)
  "$install" --diskette "A=$work/disk$1,$work/empty" --drive "C=$work/c" \
    --keys '<Enter><Enter>xx' >/dev/null 2>&1 || status=$?
  echo $(($(now) - start))
  [ $status -eq 255 ] || { echo "install-scaling.sh: qz5-install ended with $status" >&2; exit 1; }
  [ "$(ls "$work/disk$1" | wc -l)" -le "$(ls "$work/c/QZ5" | wc -l)" ] ||
    { echo "install-scaling.sh: files are missing" >&2; exit 1; }
}

run_copy() {  # COUNT full|empty
  prepare_destination "$work/c" "$2"
  local start
  start=$(now)
  cp -p "$work/disk$1"/* "$work/c/QZ5/"
  echo $(($(now) - start))
}

make_files "$work/others" 4000 G
mkdir -p "$work/empty"
printf '%8s %6s %14s %14s %9s\n' files dest "install us/f" "cp -p us/f" ratio
declare -A per_file
for count in "${counts[@]}"; do
  make_files "$work/disk$count" "$count" F
  for dest in empty full; do
    installs=() copies=()
    for _ in $(seq 1 "$rounds"); do
      installs+=($(run_installer "$count" "$dest"))
      copies+=($(run_copy "$count" "$dest"))
    done
    install_ns=$(printf '%s\n' "${installs[@]}" | median)
    copy_ns=$(printf '%s\n' "${copies[@]}" | median)
    per_file[$count-$dest]=$(awk -v t="$install_ns" -v n="$count" 'BEGIN {printf "%.1f", t / n / 1e3}')
    per_file[$count-$dest-cp]=$(awk -v t="$copy_ns" -v n="$count" 'BEGIN {printf "%.1f", t / n / 1e3}')
    printf '%8s %6s %14s %14s %9s\n' "$count" "$dest" "${per_file[$count-$dest]}" \
      "$(awk -v t="$copy_ns" -v n="$count" 'BEGIN {printf "%.1f", t / n / 1e3}')" \
      "$(awk -v a="$install_ns" -v b="$copy_ns" 'BEGIN {printf "%.2f", a / b}')"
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
  echo "1,000 files against cp -p: $r (goal: at most 4, $(verdict "$r" 4))"
fi
