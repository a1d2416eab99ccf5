#!/usr/bin/env bash
# A process per file, as scripts run packers: qz5-pack pack, unpack and info
# on each of many small files, one process each, against compress -b 12 and
# uncompress on the same files. The tools alternate in every round; each
# figure is the best of the rounds, with the spread (best to worst) after
# it. Within a round the tools take turns a slice of SLICE files (50) at a
# time. Per process: wall time, and CPU time (user + system). A loop of
# /bin/true stands for what the shell's start of a process costs, and is
# shown so that the figures can be read without it.
#
#   bench/per-process.sh [BUILD_DIR] [ROUNDS] [FILES]
#       (default: build, 5 rounds, 1000 files)
#
# With BEFORE=OTHER_BUILD_DIR in the environment, that build's qz5-pack
# packs, unpacks and looks at the same files too, in the same rounds, so
# that a change is measured against what it replaced under the same load.
#
# The files are 1 to 20 KB, cut from the Python standard library's sources
# at sizes a seeded generator gives, so a machine gets the same ones on
# every run. Last, the peak memory of one pack and one unpack of the
# largest file, against compress's and uncompress's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
files=${3:-1000}
. "$root/bench/before.sh"
command -v compress >/dev/null && command -v uncompress >/dev/null ||
  { echo "compress is missing: install ncompress (scripts/ensure-deps)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qz5-per-process-XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

# The corpus: files of 1 to 20 KB from one text, at seeded sizes.
mkdir "$work/src"
find /usr/lib/python3* -name '*.py' -type f 2>/dev/null | sort | xargs cat 2>/dev/null |
  head -c $((files * 21 * 1024)) >"$work/text" || true
awk -v n="$files" 'BEGIN { srand(7); at = 0
  for (i = 0; i < n; i++) { size = 1024 + int(rand() * 19457); print i, at, size; at += size } }' |
  while read -r i at size; do
    head -c $((at + size)) "$work/text" | tail -c "$size" >"$work/src/$(printf 'F%04d.TXT' "$i")"
  done
rm "$work/text"
largest=$(find "$work/src" -type f -printf '%s %f\n' | sort -n | tail -1 | cut -d' ' -f2)
mkdir "$work/qz" "$work/z" "$work/out"
for f in "$work"/src/*; do
  "$pack" pack "$f" "$work/qz/${f##*/}" --stamp "1995-08-24 11:15:30"
  compress -b 12 -c "$f" >"$work/z/${f##*/}.Z"
done

# The files by name, and a run of one tool on some of them, a process each,
# writing into the tool's own output folder.
names=()
for f in "$work"/src/*; do names+=("${f##*/}"); done
loop() {
  local tool=$1 out=$work/out/$1 n
  shift
  for n in "$@"; do
    case $tool in
      true) /bin/true "$n" ;;
      pack) "$pack" pack "$work/src/$n" "$out/$n" --force ;;
      compress) compress -b 12 -c "$work/src/$n" >"$out/$n.Z" ;;
      unpack) "$pack" unpack "$work/qz/$n" "$out" --force ;;
      uncompress) uncompress -c "$work/z/$n.Z" >"$out/$n" ;;
      info) "$pack" info "$work/qz/$n" >/dev/null ;;
      before_pack) "$before" pack "$work/src/$n" "$out/$n" --force ;;
      before_unpack) "$before" unpack "$work/qz/$n" "$out" --force ;;
      before_info) "$before" info "$work/qz/$n" >/dev/null ;;
    esac
  done
}
export -f loop
export work pack before
# "wall user+system" seconds of one tool on a slice of the files, to the
# millisecond, each slice in a shell of its own as a script would be.
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time bash -c 'loop "$@"' _ "$1" "${names[@]:$2:$3}" >/dev/null 2>>"$work/errors"; } 2>&1 |
    awk '{ print $1, $2 + $3 }'
}

# A round takes the files a slice at a time, and every tool runs on each
# slice before the next, in an order that turns with the slice: a change
# of load within a round then falls on every tool alike. A tool's figure
# for the round is the sum of its slices.
slice=${SLICE:-50}
tools=(true pack compress unpack uncompress info)
[ -z "$before" ] || tools+=(before_pack before_unpack before_info)
for tool in "${tools[@]}"; do : >"$work/$tool.times"; done
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
  rm -rf "$work/out" && mkdir "$work/out"
  declare -A wall=() cpu=()
  for tool in "${tools[@]}"; do mkdir "$work/out/$tool"; wall[$tool]=0; cpu[$tool]=0; done
  for ((first = 0, turn = 0; first < files; first += slice, turn++)); do
    for ((k = 0; k < ${#tools[@]}; k++)); do
      tool=${tools[(k + turn) % ${#tools[@]}]}
      read -r w c < <(timed "$tool" "$first" "$slice")
      wall[$tool]=$(awk -v a="${wall[$tool]}" -v b="$w" 'BEGIN { print a + b }')
      cpu[$tool]=$(awk -v a="${cpu[$tool]}" -v b="$c" 'BEGIN { print a + b }')
    done
  done
  for tool in "${tools[@]}"; do echo "${wall[$tool]} ${cpu[$tool]}" >>"$work/$tool.times"; done
done
for tool in unpack uncompress; do
  rm -rf "$work/out" && mkdir -p "$work/out/$tool"
  loop "$tool" "${names[@]}"
  for n in "${names[@]}"; do
    cmp -s "$work/src/$n" "$work/out/$tool/$n" || { echo "$tool gave another $n" >&2; exit 1; }
  done
done

# The best and worst of a column, per process, in ms.
per_process() {
  sort -g -k"$1" "$work/$2.times" | awk -v k="$1" -v n="$files" '
    NR == 1 { best = $k } { worst = $k } END { printf "%7.2f (%.2f-%.2f)", 1000 * best / n, 1000 * best / n, 1000 * worst / n }'
}
best_of() { sort -g -k"$1" "$work/$2.times" | head -1 | awk -v k="$1" '{ print $k }'; }

# An empty build type in the cache is the project's default.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "qz5-pack from $build (build type ${build_type:-RelWithDebInfo})"
[ -z "$before" ] || echo "before: $before, in the same rounds"
echo "load average: $load_start at the start of the rounds, $(cut -d' ' -f1-3 /proc/loadavg) at the end"
echo "$files files of 1-20 KB, a process each; best of $rounds rounds (best-worst), ms per process"
printf '%-13s %-22s %-22s %s\n' tool wall CPU "CPU against the peer, less /bin/true's"
true_cpu=$(best_of 2 true)
for tool in "${tools[@]}"; do
  against=""
  case $tool in
    pack|info) peer=compress ;;
    unpack) peer=uncompress ;;
    before_*) peer=${tool#before_} ;;
    *) peer="" ;;
  esac
  if [ -n "$peer" ]; then
    against=$(awk -v a="$(best_of 2 "$tool")" -v b="$(best_of 2 "$peer")" -v t="$true_cpu" \
      'BEGIN { printf "%.2fx %s", a / b, "'"$peer"'"
               if (b > t) printf " (%.2fx)", (a - t) / (b - t) }')
  fi
  printf '%-13s %-22s %-22s %s\n' "$tool" "$(per_process 1 "$tool")" "$(per_process 2 "$tool")" "$against"
done

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
rm -rf "$work/out" && mkdir "$work/out"
echo "peak memory on $largest ($(stat -c %s "$work/src/$largest") bytes), KB:" \
  "pack $(peak_kb "$pack" pack "$work/src/$largest" "$work/out/p.qz")," \
  "compress $(peak_kb compress -b 12 -c "$work/src/$largest")," \
  "unpack $(peak_kb "$pack" unpack "$work/qz/$largest" "$work/out")," \
  "uncompress $(peak_kb uncompress -c "$work/z/$largest.Z")"
if [ -n "$before" ]; then
  rm -rf "$work/out" && mkdir "$work/out"
  echo "peak memory before, KB: pack $(peak_kb "$before" pack "$work/src/$largest" "$work/out/p.qz")," \
    "unpack $(peak_kb "$before" unpack "$work/qz/$largest" "$work/out")"
fi
