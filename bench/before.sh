# Sourced by the benchmarks that run qz5-pack: with $build set to a build
# directory, sets pack to its qz5-pack, and before to the qz5-pack of the
# build named by BEFORE=OTHER_BUILD_DIR (empty without it), so that a change
# is measured against what it replaced in the same rounds. Ends the script
# when a program is missing.
pack=$build/tools/qz5-pack/qz5-pack
[ -x "$pack" ] || { echo "no $pack: build the qz5-pack target first" >&2; exit 1; }
before=""
if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)/tools/qz5-pack/qz5-pack
  [ -x "$before" ] || { echo "no $before: build the qz5-pack target there first" >&2; exit 1; }
fi
