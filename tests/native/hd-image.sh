# The hard-disk image scenario of dosbox-test, sourced by it: the installer
# under DOSBox installs the demo's diskettes into D:\QZ5 on a partitioned
# hard-disk image mounted with imgmount; qz5-install does the same on the
# emulated PC into an image made alike. Read back on the host with mtools,
# both images hold the same files with the same contents. DOSBox 0.74's FAT
# driver stores no dates, so the dates are compared on the emulated side
# only: the emulated image's against an emulated install into a folder.

# A disk of 16 heads, 63 sectors a track and 40 cylinders whose partition
# table holds one FAT16 partition from the second track on.
hd_sectors=$((63 * 16 * 40))
hd_start=63
hd_size_option="512,63,16,40"

le32() {  # a number as four little-endian bytes
  local n=$1
  printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n >> 8 & 255)))"
  printf "\\x$(printf %02x $((n >> 16 & 255)))\\x$(printf %02x $((n >> 24 & 255)))"
}

make_hd_image() {  # image
  local image=$1 count=$(((hd_sectors - hd_start) / 2 * 2))
  rm -f "$image" "$image.part"
  truncate -s $((hd_sectors * 512)) "$image"
  mkfs.fat -C -F 16 -h "$hd_start" -g 16/63 "$image.part" $((count / 2)) >/dev/null ||
    die "mkfs.fat failed"
  dd if="$image.part" of="$image" bs=512 seek="$hd_start" conv=notrunc status=none
  rm -f "$image.part"
  # The table's first entry: active, type 06h (FAT16), its start and length.
  { printf '\x80\x01\x01\x00\x06\xfe\xff\xff'; le32 "$hd_start"; le32 "$count"; } |
    dd of="$image" bs=1 seek=446 conv=notrunc status=none
  printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
}

hd_mtools() {  # image: the -i argument that reaches its partition
  echo "$1@@$((hd_start * 512))"
}

# NAME.EXT YYYY-MM-DD HH:MM for each file of the image's QZ5 folder, sorted.
hd_dates() {  # image
  MTOOLSRC=/dev/null mdir -i "$(hd_mtools "$1")" ::/QZ5 |
    awk 'NF >= 4 && $(NF - 1) ~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/ && $0 !~ /<DIR>/ {
      n = NF; split($n, t, ":")
      name = (n == 5) ? $1 "." $2 : $1
      printf "%s %s %02d:%s\n", name, $(n - 1), t[1], t[2]
    }' | sort
}

run_hd_image() {
  prepare 'QZ5INST.COM D:\\QZ5' $KEY_ENTER $KEY_ENTER $KEY_X $WAIT_DISK $KEY_Y
  make_disks
  make_hd_image "$run/hd.img"
  sed -i "/^c:\$/i imgmount d \"$run/hd.img\" -t hdd -fs fat -size $hd_size_option" \
    "$run/dosbox.conf"
  insert "$run/disks/1"
  run_dosbox "$(segment_for)"
  [ "$(exit_status)" = 7 ] || fail "exit status $(exit_status), not the setup program's 7"
  local log
  log=$(MTOOLSRC=/dev/null mtype -i "$(hd_mtools "$run/hd.img")" ::/SETUPQZ.LOG | tr -d '\r') ||
    fail "the setup program left no D:\\SETUPQZ.LOG in the image"
  grep -qxF 'arg0=D:\QZ5\SETUPQZ.COM' <<<"$log" || fail "setup program log: $log"

  # The same on the emulated PC, into an image and into a folder.
  local launcher=$build/tools/qz5-install/qz5-install emu=$run/emulated-hd
  mkdir -p "$emu/c" "$emu/d"
  make_hd_image "$emu/hd.img"
  "$launcher" --diskette "A=$run/disks/1,$run/disks/2" --drive "C=$emu/c" \
    --drive "D=$emu/hd.img" --keys '<Enter><Enter>xy' 'D:\QZ5' >"$emu/image.txt" 2>&1 || true
  "$launcher" --diskette "A=$run/disks/1,$run/disks/2" --drive "C=$emu/c" \
    --drive "D=$emu/d" --keys '<Enter><Enter>xy' 'D:\QZ5' >"$emu/folder.txt" 2>&1 || true

  local side
  for side in dosbox emulated; do
    local image=$run/hd.img
    [ $side = emulated ] && image=$emu/hd.img
    mkdir -p "$run/back-$side"
    MTOOLSRC=/dev/null mcopy -n -s -i "$(hd_mtools "$image")" ::/QZ5 "$run/back-$side/" ||
      fail "the $side image cannot be read back"
  done
  local count
  count=$(find "$run/back-dosbox/QZ5" -type f | wc -l)
  [ "$count" -eq 7 ] || fail "DOSBox's image holds $count files in \\QZ5, not 7"
  if diff -r "$run/back-dosbox/QZ5" "$run/back-emulated/QZ5" >"$run/hd.diff"; then
    echo "both images hold the same $count files, byte for byte"
  else
    fail "the images differ:"
    cat "$run/hd.diff"
  fi
  (cd "$emu/d/QZ5" && for f in *; do echo "$f $(date -r "$f" '+%Y-%m-%d %H:%M')"; done) |
    sort >"$run/dates-folder.txt"
  hd_dates "$emu/hd.img" >"$run/dates-image.txt"
  if [ -s "$run/dates-image.txt" ] && diff -u "$run/dates-folder.txt" "$run/dates-image.txt"; then
    echo "the emulated image's dates are the folder install's"
  else
    fail "the emulated image's dates differ from the folder install's"
  fi
}
