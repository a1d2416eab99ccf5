#!/usr/bin/env bash
# Installing into a hard-disk image against installing into a folder and
# against its peer: qz5-install, headless, with drive C: a blank FAT16 image
# (made by mkfs.fat, 64 MiB) or an empty folder, for the demo's diskette
# images (less the setup program) and for N plain files of 1 KB from one
# diskette folder (N = 100, 1,000 and 4,000, the scaling set). The image's
# time includes reading it in and writing it back. The peer copies the
# same plain files (what the folder install left) into the same blank
# image with `mcopy -s -m` and then writes the image to the disk (`sync
# FILE`, an fsync), as the write-back does. The three runs alternate;
# each column is the best of ROUNDS (5 or more), with the spread of the
# rounds (worst over best). Goals: at most 2 times the folder's time, and
# at most 1.5 times the peer's.
# With BEFORE=OTHER_BUILD_DIR in the environment, that build's qz5-install
# installs into the image too, in the same rounds, so that a change is
# measured against what it replaced under the same load.
# Usage: bench/install-image.sh [BUILD-DIR] [ROUNDS] [COUNTS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100 1000 4000)
install=$build/tools/qz5-install/qz5-install
demo=$build/demo
before=""
if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)/tools/qz5-install/qz5-install
fi
for need in "$install" "$demo/disk1.img" "$demo/disk2.img" ${before:+"$before"}; do
  [ -e "$need" ] || { echo "install-image.sh: $need is not built" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$root/bench/clock.sh"
best() { sort -n | head -1; }
spread() { sort -n | awk 'NR == 1 {b = $1} {w = $1} END {printf "%.2f", w / b}'; }
ms() { awk -v t="$1" 'BEGIN {printf "%.1f", t / 1e6}'; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "build: $build (${build_type:-no build type})"
[ -z "$before" ] || echo "before: $(dirname "$(dirname "$(dirname "$before")")")"

mkfs.fat -C -F 16 -s 4 "$work/blank.img" 65536 >/dev/null

# N files of 1 KB, named F0001.DAT ...; the content differs in every file.
make_files() {  # DIR COUNT
  mkdir -p "$1"
  awk -v dir="$1" -v n="$2" 'BEGIN {
    line = sprintf("%063d\n", 0)
    for (i = 1; i <= n; i++) {
      name = sprintf("%s/F%04d.DAT", dir, i)
      body = ""
      for (k = 0; k < 16; k++) body = body sprintf("%07d %s", i, substr(line, 9))
      printf "%s", body > name
      close(name)
    }
  }'
}

run() {  # DISKETTES folder|image [PROGRAM]: prints the nanoseconds of one install
  local target status=0 start program=${3:-$install}
  rm -rf "$work/c" "$work/hd.img"
  if [ "$2" = folder ]; then
    mkdir "$work/c"
    target=$work/c
  else
    cp "$work/blank.img" "$work/hd.img"
    target=$work/hd.img
  fi
  now
  start=$now_ns
  "$program" --diskette "A=$1" --drive "C=$target" --keys '<Enter><Enter>xx' >/dev/null 2>&1 ||
    status=$?
  now
  echo $((now_ns - start))
  [ $status -eq 255 ] ||  # no setup program
    { echo "install-image.sh: qz5-install ended with $status" >&2; exit 1; }
}

peer() {  # the folder install's files into a blank image: the nanoseconds
  local start
  cp "$work/blank.img" "$work/peer.img"
  now
  start=$now_ns
  MTOOLSRC=/dev/null mcopy -s -m -i "$work/peer.img" "$work/c"/* ::/
  sync "$work/peer.img"
  now
  echo $((now_ns - start))
}

check_image() {  # COUNT: the image holds the files
  local listed
  listed=$(MTOOLSRC=/dev/null mdir -b -i "$work/hd.img" ::/QZ5 | wc -l)
  [ "$listed" -ge "$1" ] || { echo "install-image.sh: the image holds $listed files" >&2; exit 1; }
}

printf '%-12s %16s %16s %16s %7s %7s' set "folder ms" "image ms" "mcopy ms" "/folder" "/mcopy"
[ -z "$before" ] && echo || printf ' %16s %7s\n' "before: image ms" "/mcopy"
worst=0
worst_peer=0
measure() {  # NAME DISKETTES COUNT
  local folders=() images=() peers=() befores=()
  for _ in $(seq 1 "$rounds"); do
    folders+=($(run "$2" folder))
    peers+=($(peer))
    images+=($(run "$2" image))
    check_image "$3"
    if [ -n "$before" ]; then
      befores+=($(run "$2" image "$before"))
      check_image "$3"
    fi
  done
  local f i p r q
  f=$(printf '%s\n' "${folders[@]}" | best)
  i=$(printf '%s\n' "${images[@]}" | best)
  p=$(printf '%s\n' "${peers[@]}" | best)
  r=$(awk -v a="$i" -v b="$f" 'BEGIN {printf "%.2f", a / b}')
  q=$(awk -v a="$i" -v b="$p" 'BEGIN {printf "%.2f", a / b}')
  printf '%-12s %9s (%4s) %9s (%4s) %9s (%4s) %7s %7s' "$1" \
    "$(ms "$f")" "$(printf '%s\n' "${folders[@]}" | spread)" \
    "$(ms "$i")" "$(printf '%s\n' "${images[@]}" | spread)" \
    "$(ms "$p")" "$(printf '%s\n' "${peers[@]}" | spread)" "$r" "$q"
  if [ -n "$before" ]; then
    local o
    o=$(printf '%s\n' "${befores[@]}" | best)
    printf ' %9s (%4s) %7s\n' "$(ms "$o")" "$(printf '%s\n' "${befores[@]}" | spread)" \
      "$(awk -v a="$o" -v b="$p" 'BEGIN {printf "%.2f", a / b}')"
  else
    echo
  fi
  worst=$(awk -v a="$r" -v b="$worst" 'BEGIN {print (a > b) ? a : b}')
  worst_peer=$(awk -v a="$q" -v b="$worst_peer" 'BEGIN {print (a > b) ? a : b}')
}

# The demo's diskettes without the setup program, whose own work (listing
# a folder, or an image with mtools) is not the installer's.
cp "$demo/disk1.img" "$demo/disk2.img" "$work/"
MTOOLSRC=/dev/null mdel -i "$work/disk2.img" ::/SETUPQZ.COM
measure demo "$work/disk1.img,$work/disk2.img" 6
mkdir -p "$work/empty"
for count in "${counts[@]}"; do
  make_files "$work/disk$count" "$count"
  measure "$count files" "$work/disk$count,$work/empty" "$count"
done
echo "load average at the end: $(cut -d" " -f1-3 /proc/loadavg)"
echo "worst against the folder: $worst (goal: at most 2, $(awk -v r="$worst" 'BEGIN {print (r <= 2) ? "met" : "missed"}'))"
echo "worst against mcopy and an fsync: $worst_peer (goal: at most 1.5, $(awk -v r="$worst_peer" 'BEGIN {print (r <= 1.5) ? "met" : "missed"}'))"
