#!/usr/bin/env bash
# Times qz5-pack pack and unpack as whole processes against compress -b 12 /
# uncompress and gzip -1 / gunzip on the same files, and the expansion
# against a copy (cp) and a read (cat to /dev/null) of the expanded file,
# alternating the tools in every round. Prints each tool's best time, its
# spread over the rounds, the ratios, and the peak memory of qz5-pack and
# of compress / uncompress.
#
#   bench/compare.sh [BUILD_DIR] [ROUNDS] [CORPUS...]
#       (default: build, 5 rounds, every corpus)
#
# With BEFORE=OTHER_BUILD_DIR in the environment, that build's qz5-pack
# runs too, in the same rounds, so that a change is measured against what
# it replaced under the same load.
#
# The corpora are deterministic for a given machine, each cut to its size:
#   text         24 MB of the Python standard library's sources, sorted
#   binary       24 MB of libraries from /usr/lib/x86_64-linux-gnu, sorted
#   headers      24 MB of C headers from /usr/include, sorted
#   zeros        100 MB of one byte repeated
#   alternating  100 MB of two bytes alternating
#   random       24 MB of random bytes
#   floppy       1,474,560 bytes of the text corpus (a 1.44 MB diskette)
# Every run writes a fresh output file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
shift $(($# < 2 ? $# : 2))
corpora=("$@")
[ ${#corpora[@]} -gt 0 ] || corpora=(text binary headers zeros alternating random floppy)
. "$root/bench/before.sh"
. "$root/bench/clock.sh"

if ! command -v compress >/dev/null || ! command -v uncompress >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compress is missing: sudo apt-get install ncompress" >&2
    exit 1
  fi
  echo "installing ncompress"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ncompress >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qz5-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
mb24=$((24 * 1024 * 1024))
mb100=$((100 * 1024 * 1024))
floppy=1474560

# Writes a corpus to stdout; head stops reading early, and the broken pipe
# behind it is expected.
make_corpus() {
  case $1 in
    text) find /usr/lib/python3* -name '*.py' -type f 2>/dev/null | sort | xargs cat 2>/dev/null | head -c $mb24 ;;
    binary) find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | sort | xargs cat 2>/dev/null | head -c $mb24 ;;
    headers) find /usr/include -type f -name '*.h' | sort | xargs cat 2>/dev/null | head -c $mb24 ;;
    zeros) head -c $mb100 /dev/zero ;;
    alternating) yes ab | tr -d '\n' | head -c $mb100 ;;
    random) head -c $mb24 /dev/urandom ;;
    floppy) make_corpus text | head -c $floppy ;;
    *) echo "no corpus $1" >&2; exit 1 ;;
  esac
}
corpus_size() {
  case $1 in zeros|alternating) echo $mb100 ;; floppy) echo $floppy ;; *) echo $mb24 ;; esac
}

calc() { awk "BEGIN { print $1 }"; }
# Runs a command and prints its wall time in seconds.
timed() {
  local start
  now
  start=$now_ns
  "$@" >/dev/null
  now
  calc "($now_ns - $start) / 1e9"
}
# The best, the median and the worst of a file of times.
best() { sort -g "$1" | head -1; }
median() { sort -g "$1" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
worst() { sort -g "$1" | tail -1; }
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# An empty build type in the cache is the project's default.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
echo "qz5-pack from $build (build type ${build_type:-RelWithDebInfo}); best of $rounds rounds, alternating"
[ -z "$before" ] || echo "before: $before, in the same rounds"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "spread: (worst - best) / best over the rounds; speed-up: the peer's best time over qz5-pack's;"
echo "cp and read: qz5-pack unpack's throughput as a share of theirs on the expanded file"

tools=(qz5_pack compress gzip qz5_unpack uncompress gunzip cp read)
[ -z "$before" ] || tools+=(before_pack before_unpack)
printf '%-12s %-13s %9s %9s %7s %9s %10s  %s\n' corpus tool "best s" "median s" spread "MB/s" "size" "qz5 speed-up"
for corpus in "${corpora[@]}"; do
  in=$work/$corpus.dat
  { make_corpus "$corpus" || true; } >"$in"
  [ "$(stat -c %s "$in")" -eq "$(corpus_size "$corpus")" ] || { echo "too little $corpus for the corpus" >&2; exit 1; }
  mb=$(calc "$(stat -c %s "$in") / 1048576")
  declare -A t=()
  for tool in "${tools[@]}"; do : >"$work/$tool.times"; done
  for ((r = 0; r < rounds; r++)); do
    rm -f "$work/p.qz" "$work/p.Z" "$work/p.gz"
    timed "$pack" pack "$in" "$work/p.qz" --name DATA.DAT --stamp "1995-08-24 11:15:30" >>"$work/qz5_pack.times"
    timed sh -c "compress -b 12 -c '$in' >'$work/p.Z'" >>"$work/compress.times"
    timed sh -c "gzip -1 -c '$in' >'$work/p.gz'" >>"$work/gzip.times"
    rm -rf "$work/out" "$work/u.Z.out" "$work/u.gz.out" "$work/copy" && mkdir "$work/out"
    timed "$pack" unpack "$work/p.qz" "$work/out" >>"$work/qz5_unpack.times"
    timed sh -c "uncompress -c '$work/p.Z' >'$work/u.Z.out'" >>"$work/uncompress.times"
    timed sh -c "gunzip -c '$work/p.gz' >'$work/u.gz.out'" >>"$work/gunzip.times"
    timed cp "$work/out/DATA.DAT" "$work/copy" >>"$work/cp.times"
    timed sh -c "cat '$work/out/DATA.DAT' >/dev/null" >>"$work/read.times"
    if [ -n "$before" ]; then
      rm -f "$work/b.qz" && rm -rf "$work/bout" && mkdir "$work/bout"
      timed "$before" pack "$in" "$work/b.qz" --name DATA.DAT --stamp "1995-08-24 11:15:30" >>"$work/before_pack.times"
      timed "$before" unpack "$work/p.qz" "$work/bout" >>"$work/before_unpack.times"
    fi
  done
  cmp "$in" "$work/out/DATA.DAT"
  cmp "$in" "$work/u.Z.out"
  [ -z "$before" ] || cmp "$work/p.qz" "$work/b.qz"
  for tool in "${tools[@]}"; do t[$tool]=$(best "$work/$tool.times"); done
  declare -A sizes=([qz5_pack]=$(stat -c %s "$work/p.qz") [compress]=$(stat -c %s "$work/p.Z")
                    [gzip]=$(stat -c %s "$work/p.gz"))
  for tool in "${tools[@]}"; do
    ratio=""
    case $tool in
      compress|gzip) ratio=$(printf '%.2fx' "$(calc "${t[$tool]} / ${t[qz5_pack]}")") ;;
      uncompress|gunzip) ratio=$(printf '%.2fx' "$(calc "${t[$tool]} / ${t[qz5_unpack]}")") ;;
      cp|read) ratio=$(printf 'unpack %.0f%% of it' "$(calc "100 * ${t[$tool]} / ${t[qz5_unpack]}")") ;;
      before_pack) ratio=$(printf '%.2fx, pack now' "$(calc "${t[$tool]} / ${t[qz5_pack]}")") ;;
      before_unpack) ratio=$(printf '%.2fx, unpack now' "$(calc "${t[$tool]} / ${t[qz5_unpack]}")") ;;
    esac
    spread=$(calc "100 * ($(worst "$work/$tool.times") - ${t[$tool]}) / ${t[$tool]}")
    printf '%-12s %-13s %9.4f %9.4f %6.0f%% %9.1f %10s  %s\n' "$corpus" "$tool" "${t[$tool]}" \
      "$(median "$work/$tool.times")" "$spread" "$(calc "$mb / ${t[$tool]}")" "${sizes[$tool]:-}" "$ratio"
  done
  rm -rf "$work/out" && mkdir "$work/out"
  echo "$corpus: peak memory KB: qz5-pack pack $(peak_kb "$pack" pack "$in" "$work/m.qz" --name DATA.DAT --stamp "1995-08-24 11:15:30" --force)," \
       "unpack $(peak_kb "$pack" unpack "$work/p.qz" "$work/out");" \
       "compress -b 12 $(peak_kb compress -b 12 -c "$in"), uncompress $(peak_kb uncompress -c "$work/p.Z")"
  if [ -n "$before" ]; then
    rm -rf "$work/bout" && mkdir "$work/bout"
    echo "$corpus: peak memory KB before: pack $(peak_kb "$before" pack "$in" "$work/m.qz" --name DATA.DAT --stamp "1995-08-24 11:15:30" --force)," \
         "unpack $(peak_kb "$before" unpack "$work/p.qz" "$work/bout")"
    cmp "$in" "$work/bout/DATA.DAT"
  fi
  rm -rf "$in" "$work/p.qz" "$work/p.Z" "$work/p.gz" "$work/m.qz" "$work/u.Z.out" "$work/u.gz.out" "$work/copy" "$work/out" \
    "$work/b.qz" "$work/bout"
  unset t sizes
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
