#!/usr/bin/env bash
# Times whole processes: `woofcalc plot` of a four-system Freq Response to each format, and
# gnuplot drawing the same values (the CSV woofcalc writes) to PNG (640x480 and 1280x960), SVG
# and PDF of the same sizes, N runs each, and prints the milliseconds per file and the ratio of
# gnuplot's time to woofcalc's (above 1: woofcalc is faster).
#
# Usage: bench/plot_bench.sh [<woofcalc binary>] [N]
set -euo pipefail
BIN=${1:-build/woofcalc}
N=${2:-50}
command -v gnuplot >/dev/null || { echo "gnuplot is not installed (scripts/install-deps.sh bench)" >&2; exit 1; }
BIN=$(realpath "$BIN")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export HOME=$WORK XDG_STATE_HOME=$WORK/state

# Milliseconds per run of the command, over N runs.
per_run() {
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < N; ++i)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / N / 1000))  # microseconds
}
ms() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

plot() { "$BIN" plot freq --no-session --systems ABCD "$@"; }
plot -o values.csv
cat >plot.gp <<'GP'
set datafile separator ','
set key autotitle columnheader
set logscale x
set xrange [10:400]
set yrange [-18:6]
set xlabel 'FREQUENCY (Hz)'
set title 'Relative Response'
set grid
plot for [i=2:5] 'values.csv' using 1:i with lines
GP
gnuplot_to() { gnuplot -e "set terminal $1 size $3; set output '$2'" plot.gp; }

declare -A t
t[csv]=$(per_run plot -o out.csv)
t[png]=$(per_run plot -o out.png)
t[png_size]=$(per_run plot -o big.png --size 1280x960)
t[svg]=$(per_run plot -o out.svg)
t[pdf]=$(per_run plot -o out.pdf)
t[gp_png]=$(per_run gnuplot_to png gp.png 640,480)
t[gp_pngcairo]=$(per_run gnuplot_to pngcairo gp-big.png 1280,960)
t[gp_svg]=$(per_run gnuplot_to svg gp.svg 960,720)
t[gp_pdf]=$(per_run gnuplot_to pdfcairo gp.pdf 10in,7.5in)

printf '%-34s %10s\n' "one file, $N runs each" "ms/file"
printf '%-34s %10s\n' "woofcalc plot -> CSV" "$(ms "${t[csv]}")"
printf '%-34s %10s\n' "woofcalc plot -> PNG 640x480" "$(ms "${t[png]}")"
printf '%-34s %10s\n' "woofcalc plot -> PNG 1280x960 (cairo)" "$(ms "${t[png_size]}")"
printf '%-34s %10s\n' "woofcalc plot -> SVG" "$(ms "${t[svg]}")"
printf '%-34s %10s\n' "woofcalc plot -> PDF" "$(ms "${t[pdf]}")"
printf '%-34s %10s\n' "gnuplot CSV -> PNG 640x480 (libgd)" "$(ms "${t[gp_png]}")"
printf '%-34s %10s\n' "gnuplot CSV -> PNG 1280x960 (cairo)" "$(ms "${t[gp_pngcairo]}")"
printf '%-34s %10s\n' "gnuplot CSV -> SVG 960x720" "$(ms "${t[gp_svg]}")"
printf '%-34s %10s\n' "gnuplot CSV -> PDF 10x7.5 in" "$(ms "${t[gp_pdf]}")"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
echo "gnuplot PNG / woofcalc PNG:        $(ratio "${t[gp_png]}" "${t[png]}")x"
echo "gnuplot PNG / woofcalc PNG, 1280x960: $(ratio "${t[gp_pngcairo]}" "${t[png_size]}")x"
echo "gnuplot SVG / woofcalc SVG:        $(ratio "${t[gp_svg]}" "${t[svg]}")x"
echo "gnuplot PDF / woofcalc PDF:        $(ratio "${t[gp_pdf]}" "${t[pdf]}")x"
