#!/usr/bin/env bash
# Install speed: qz5-install, headless, installs two diskettes of 200 files
# (100 plain, 100 packed, 8 MiB once installed) and is timed against what a
# shell does for the same result: cp -p of the plain files and one
# qz5-pack unpack per packed file. Goal: at most 1.5 times their time.
# Usage: bench/install.sh [BUILD-DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
install=$build/tools/qz5-install/qz5-install
pack=$build/tools/qz5-pack/qz5-pack
for tool in "$install" "$pack"; do
  [ -x "$tool" ] || { echo "install.sh: $tool is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

file_size=$((8 * 1024 * 1024 / 200))
# Text-like content: lines of words drawn from a small vocabulary, so that
# packing has something to do, different in every file.
make_file() {  # SEED PATH
  awk -v seed="$1" -v size="$file_size" 'BEGIN {
    srand(seed)
    split("disk file record field value screen drive copy table entry index page " \
          "report total column order group block memory name date time the of and", w)
    out = ""
    while (length(out) < size) {
      line = ""
      for (i = 0; i < 10; i++) line = line w[int(rand() * 27) + 1] " "
      out = out line "\r\n"
    }
    printf "%s", substr(out, 1, size)
  }' >"$2"
}

echo "preparing 200 files of $file_size bytes ..."
mkdir -p "$work/src" "$work/disk1" "$work/disk2"
for n in $(seq 1 200); do
  name=$(printf 'F%03d.TXT' "$n")
  make_file "$n" "$work/src/$name"
  disk=$work/disk$(( n <= 100 ? 1 : 2 ))
  if [ $((n % 2)) -eq 0 ]; then
    "$pack" pack "$work/src/$name" "$disk/$(printf 'F%03d.QZ' "$n")" --name "$name" \
      --stamp "1995-05-05 12:00:00"
  else
    cp -p "$work/src/$name" "$disk/$name"
  fi
done
echo "diskettes: $(du -sb "$work/disk1" "$work/disk2" | awk '{s += $1} END {print s}') bytes," \
  "installed: $((file_size * 200)) bytes"

. "$root/bench/clock.sh"

run_installer() {  # DESTINATION-DRIVE-DIR
  local status=0
  "$install" --diskette "A=$work/disk1,$work/disk2" --drive "C=$1" --keys '<Enter><Enter>xx' \
    2>/dev/null >/dev/null || status=$?
  [ $status -eq 255 ] || { echo "install.sh: qz5-install ended with $status" >&2; exit 1; }
}

run_shell() {  # DESTINATION-DIR
  cp -p "$work"/disk1/*.TXT "$work"/disk2/*.TXT "$1"/
  for packed in "$work"/disk1/*.QZ "$work"/disk2/*.QZ; do
    "$pack" unpack "$packed" "$1" >/dev/null
  done
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

installer_times=()
shell_times=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/c" "$work/shell" && mkdir "$work/c" "$work/shell"
  now; start=$now_ns; run_installer "$work/c"; now; installer_times+=($((now_ns - start)))
  now; start=$now_ns; run_shell "$work/shell"; now; shell_times+=($((now_ns - start)))
done
for name in $(ls "$work/src"); do
  cmp -s "$work/src/$name" "$work/c/QZ5/$name" || { echo "install.sh: $name differs" >&2; exit 1; }
  cmp -s "$work/src/$name" "$work/shell/$name" || { echo "install.sh: shell $name differs" >&2; exit 1; }
done

installer_ms=$(printf '%s\n' "${installer_times[@]}" | median | awk '{printf "%.1f", $1 / 1e6}')
shell_ms=$(printf '%s\n' "${shell_times[@]}" | median | awk '{printf "%.1f", $1 / 1e6}')
ratio=$(awk -v a="$installer_ms" -v b="$shell_ms" 'BEGIN {printf "%.2f", a / b}')
verdict=$(awk -v r="$ratio" 'BEGIN {print (r <= 1.5) ? "met" : "missed"}')
echo "median of $rounds rounds:"
echo "  qz5-install, headless:       $installer_ms ms"
echo "  cp -p + qz5-pack unpack:     $shell_ms ms"
echo "  ratio: $ratio (goal: at most 1.5, $verdict)"
