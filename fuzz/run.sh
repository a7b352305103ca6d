#!/usr/bin/env bash
# Builds the fuzzers (clang, build-fuzz/) and runs each of them for FUZZ_SECONDS (default 180),
# all at once. Each starts from its seeds in fuzz/corpus/<name>/ and from what earlier runs found
# in build-fuzz/fuzz-work/<name>/ (FUZZ_WORK names another directory), where new inputs go; the
# seeds are never changed. A crashing or misbehaving input is kept as
# build-fuzz/fuzz-work/<name>-crash-* (or -leak-, -timeout-, -oom-); the script then fails.
# Usage: fuzz/run.sh [name...]   (default: every fuzz/*_fuzz.cpp)
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
seconds=${FUZZ_SECONDS:-180}
build=build-fuzz

cmake -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWOOF_FUZZ=ON -DWOOF_TESTS=OFF -DWOOF_BENCH=OFF >/dev/null
cmake --build "$build"

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for f in fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); names+=("${n%_fuzz}"); done
fi

work=${FUZZ_WORK:-$build/fuzz-work}
mkdir -p "$work"
pids=()
for n in "${names[@]}"; do
  mkdir -p "$work/$n"
  rm -f "$work/$n"-crash-* "$work/$n"-leak-* "$work/$n"-timeout-* "$work/$n"-oom-*
  # A session file is about 3.5 KB: leave room to grow it.
  "$build/${n}_fuzz" -max_total_time="$seconds" -timeout=20 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$work/$n-" "$work/$n" "fuzz/corpus/$n" >"$work/$n.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!names[@]}"; do
  n=${names[$i]}
  if wait "${pids[$i]}"; then result=ok; else result="FAILED, see $work/$n.log"; status=1; fi
  execs=$(grep -o 'stat::number_of_executed_units:[[:space:]]*[0-9]*' "$work/$n.log" | awk '{print $2}')
  speed=$(grep -o 'stat::average_exec_per_sec:[[:space:]]*[0-9]*' "$work/$n.log" | awk '{print $2}')
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$work/$n.log" | tail -1)
  printf '%-12s %s execs, %s/s, %s: %s\n' "$n" "${execs:-?}" "${speed:-?}" "${cov:-?}" "$result"
done
exit $status
