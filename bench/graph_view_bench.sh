#!/usr/bin/env bash
# Times whole processes of graph exports over 1 Hz to 20 kHz at 96 points an octave for four
# systems (CSV, SVG and PDF), and the classic range for comparison: N runs each, milliseconds
# per process. The key-to-screen times of the same graphs are in build/graph_view_bench.
#
# Usage: bench/graph_view_bench.sh [<woofcalc binary>] [N]
set -euo pipefail
BIN=${1:-build/woofcalc}
N=${2:-50}
BIN=$(realpath "$BIN")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export HOME=$WORK XDG_STATE_HOME=$WORK/state

per_run() {  # microseconds per run of the command, over N runs
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < N; ++i)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / N / 1000))
}
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

printf '%-44s %10s\n' "process" "ms/run"
for range in 10:400 1:20000; do
  for ext in csv svg pdf; do
    t=$(per_run "$BIN" plot freq --no-session --systems ABCD --range "$range" \
      --points-per-octave 96 -o "out.$ext")
    printf '%-44s %10s\n' "plot freq ABCD --range $range -o .$ext" "$(ms "$t")"
  done
done
