#!/bin/sh
# The QZ5 demo's setup program. The installer starts it in its own place,
# with the argument /noe, once the files are in. It finds the DOS drive that
# holds it through the QZ5_DRIVE_<letter> variables of the installer's
# environment and lists what was installed.
here=$(cd "$(dirname "$0")" 2>/dev/null && pwd -P)
# Started from inside a disk image: the drive's variable names the image,
# which mtools reads.
for var in $(env | sed -n 's/^\(QZ5_DRIVE_[A-Z]\)=.*/\1/p'); do
  eval "root=\$$var"
  [ -f "$root" ] || continue
  # The file system alone, or in one of the partitions of the disk.
  image=""
  for start in 0 $(od -An -t u4 -j 454 -N 4 "$root") $(od -An -t u4 -j 470 -N 4 "$root") \
               $(od -An -t u4 -j 486 -N 4 "$root") $(od -An -t u4 -j 502 -N 4 "$root"); do
    try="$root@@$((start * 512))"
    dir=$(MTOOLSRC=/dev/null mdir -b -/ -i "$try" ::/ 2>/dev/null | sed -n 's|^\(::/.*\)/SETUPQZ\.COM$|\1|p' | head -n 1)
    if [ -n "$dir" ]; then image=$try; break; fi
  done
  [ -n "$image" ] || continue
  echo "QZ5 setup, started with: $*"
  echo "QZ5 is installed in ${var#QZ5_DRIVE_}:$(printf '%s' "${dir#::}" | tr '/' '\\') (on this host: in the image $root)"
  echo "Installed files:"
  MTOOLSRC=/dev/null mdir -i "$image" "$dir" | sed -n 's/^\([A-Z0-9_~-]\{1,8\}\) \{1,\}\([A-Z0-9]\{0,3\}\) \{1,\}\([0-9]\{1,\}\) /\1.\2 \3 /p'
  exit 0
done
where=""
for var in $(env | sed -n 's/^\(QZ5_DRIVE_[A-Z]\)=.*/\1/p'); do
  eval "root=\$$var"
  root=$(cd "$root" 2>/dev/null && pwd -P) || continue
  case "$here/" in
    "$root"/*)
      rest=${here#"$root"}
      where="${var#QZ5_DRIVE_}:$(printf '%s' "${rest:-/}" | tr '/' '\\')"
      ;;
  esac
done
echo "QZ5 setup, started with: $*"
if [ -n "$where" ]; then
  echo "QZ5 is installed in $where (on this host: $here)"
else
  echo "QZ5 is installed in $here"
fi
echo "Installed files:"
cd "$here" && ls -l --time-style='+%Y-%m-%d %H:%M:%S' | sed 1d
