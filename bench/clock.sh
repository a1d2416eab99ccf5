# Sourced by the benchmarks: now() reads the clock in nanoseconds (to the
# microsecond) into now_ns. Bash reads it itself, so that no process
# started to read it falls inside the time measured.
now() { now_ns=$((10#${EPOCHREALTIME/[.,]/} * 1000)); }
