#!/usr/bin/env bash
# The DOS build on the emulated processor: QZ5INST.COM installing the demo
# and a set whose diskette #1 holds one 1.4 MB file packed, each run as a
# whole process (qz5-install --program), against DOSBox running the same
# program on the same set headless with cycles=max, and against the hosted
# installer. Goal: faster than DOSBox; peak memory of a run under 64 MB.
# Usage: bench/install-dos.sh [BUILD-DIR] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
install=$build/tools/qz5-install/qz5-install
pack=$build/tools/qz5-pack/qz5-pack
native=$build/platform/native
feeder=$build/tests/native/FEED.COM
dump=$build/tests/native/qz5_screen_dump
for tool in "$install" "$pack" "$native/QZ5INST.COM" "$native/SETUPQZ.COM" "$feeder" "$dump"; do
  [ -e "$tool" ] || { echo "install-dos.sh: $tool is not built" >&2; exit 1; }
done
command -v dosbox >/dev/null || { echo "install-dos.sh: dosbox is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sets: the demo's two diskettes, and one of 1.4 MB of text-like lines
# packed onto a 1.44 MB diskette #1; both end in our native setup stub.
make_set() {  # NAME MANIFEST-LINES...
  local dir=$work/sets/$1
  shift
  mkdir -p "$dir"
  printf '%s\n' "$@" >"$dir/set.manifest"
  "$pack" diskettes "$dir/set.manifest" "$dir" >/dev/null
}
mkdir -p "$work/src"
awk 'BEGIN { srand(7)
  split("disk file record field value screen drive copy table entry index page " \
        "report total column order group block memory name date time the of and", w)
  while (n < 1468006) { line = ""; for (i = 0; i < 10; i++) line = line w[int(rand() * 27) + 1] " "
    line = line "\r\n"; printf "%s", line; n += length(line) } }' >"$work/src/big.txt"
cp "$native/SETUPQZ.COM" "$work/src/SETUPQZ.COM"
demo=$root/demo/product
make_set demo "format 360" \
  "1 plain $demo/README.TXT date=1989-06-15 time=14:30:46" \
  "1 plain $demo/LICENSE.TXT date=1991-03-01 time=09:00:00 read-only" \
  "1 packed $demo/WELCOME.TXT as=WELCOME.QZ date=1995-08-24 time=11:15:30 may-grow" \
  "2 packed $demo/MANUAL.TXT as=MANUAL.QZ date=2003-10-01 time=08:00:00" \
  "2 packed $demo/NOTES.TXT as=NOTES.QZ date=2103-01-02 time=03:04:06 may-grow" \
  "2 plain $demo/HISTORY.TXT date=2047-05-05 time=17:45:10" \
  "2 plain $work/src/SETUPQZ.COM date=2010-02-03 time=12:00:00"
make_set big "format 1440" \
  "1 packed $work/src/big.txt as=BIG.QZ stored=BIG.TXT date=1999-12-31 time=23:59:58" \
  "2 plain $work/src/SETUPQZ.COM date=2010-02-03 time=12:00:00"

. "$root/bench/clock.sh"
best() { sort -g | head -1; }

# qz5-install, headless: the hosted installer, or QZ5INST.COM with --program.
run_ours() {  # SET hosted|program
  local set=$work/sets/$1 c=$work/c-$2
  rm -rf "$c" && mkdir -p "$c"
  local program=()
  if [ "$2" = program ]; then
    cp "$native/QZ5INST.COM" "$c/"
    program=(--program 'C:\QZ5INST.COM')
  fi
  /usr/bin/time -f %M -o "$work/peak" "$install" --diskette "A=$set/disk1,$set/disk2" \
    --drive "C=$c" --keys '<Enter><Enter>xy' "${program[@]}" >/dev/null 2>&1 || true
  [ -f "$c/QZ5/SETUPQZ.COM" ] || { echo "install-dos.sh: $2 run on $1 installed nothing" >&2; exit 1; }
}

# DOSBox, headless, cycles=max: the feeder types the keys and waits for the
# second diskette, which a watcher puts in once its prompt is on the screen.
run_dosbox() {  # SET
  local set=$work/sets/$1 run=$work/dosbox
  rm -rf "$run" && mkdir -p "$run/c/SCREEN" "$run/disks"
  cp "$native/QZ5INST.COM" "$feeder" "$run/c/"
  printf '\x0d\x1c\x0d\x1c\x78\x2d\xff\xff\x79\x15' >"$run/c/KEYS.BIN"
  printf 'FEED.COM\r\nQZ5INST.COM\r\necho done > C:\\EXIT.TXT\r\n' >"$run/c/RUN.BAT"
  cp -r "$set/disk1" "$run/disks/1" && cp -r "$set/disk2" "$run/disks/2"
  ln -sfn "$run/disks/1" "$run/a"
  sed -e "s|@MACHINE@|ega|" -e "s|@DRIVE_C@|$run/c|" -e "s|@MOUNT_A@|mount a \"$run/a\" -t floppy|" \
    -e "s|^cycles=.*|cycles=max|" -e "s|^core=.*|core=auto|" -e "/^set QZ5MARK/d" \
    "$root/tests/native/dosbox.conf.in" >"$run/dosbox.conf"
  (
    for _ in $(seq 1 600); do
      for shot in "$run"/c/SCREEN/S*.BIN; do
        [ -f "$shot" ] || continue
        if "$dump" text "$shot" b800 2>/dev/null | grep -q 'Diskette #2'; then
          ln -sfn "$run/disks/2" "$run/a.next" && mv -T "$run/a.next" "$run/a"
          exit 0
        fi
      done
      sleep 0.02
    done
  ) &
  local watcher=$!
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 \
    dosbox -conf "$run/dosbox.conf" -noconsole >"$run/dosbox.log" 2>&1 || true
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  [ -f "$run/c/QZ5/SETUPQZ.COM" ] || { echo "install-dos.sh: DOSBox installed nothing" >&2; exit 1; }
}

printf '%-6s %10s %12s %10s %14s %14s %10s\n' set "hosted s" "processor s" "DOSBox s" \
  "DOSBox/proc" "proc/hosted" "peak MB"
for set in demo big; do
  : >"$work/t.hosted"; : >"$work/t.program"; : >"$work/t.dosbox"; peak=0
  for _ in $(seq 1 "$rounds"); do
    for side in hosted program; do
      now; start=$now_ns; run_ours "$set" "$side"; now; end=$now_ns
      awk -v a="$start" -v b="$end" 'BEGIN { print (b - a) / 1e9 }' >>"$work/t.$side"
      if [ "$side" = program ]; then
        kb=$(tail -1 "$work/peak")
        [ "$kb" -gt "$peak" ] && peak=$kb
      fi
    done
    now; start=$now_ns; run_dosbox "$set"; now; end=$now_ns
    awk -v a="$start" -v b="$end" 'BEGIN { print (b - a) / 1e9 }' >>"$work/t.dosbox"
  done
  # The DOS build on our PC installs what the hosted installer installs.
  diff -r "$work/c-hosted/QZ5" "$work/c-program/QZ5" >/dev/null ||
    { echo "install-dos.sh: the two runs on $set installed different files" >&2; exit 1; }
  h=$(best <"$work/t.hosted"); p=$(best <"$work/t.program"); d=$(best <"$work/t.dosbox")
  awk -v s="$set" -v h="$h" -v p="$p" -v d="$d" -v k="$peak" \
    'BEGIN { printf "%-6s %10.3f %12.3f %10.3f %14.1f %14.1f %10.1f\n", s, h, p, d, d / p, p / h, k / 1024 }'
done
