#!/usr/bin/env bash
# The layer check: each argument is a library followed by the libraries below it, separated by
# ':'. Every symbol of the program's namespace that the library uses must be defined in the
# library itself or in one of those below it; a use of a higher layer is listed and fails.
set -euo pipefail
defined() { nm -C --defined-only "$@" 2>/dev/null | awk 'NF >= 3 { $1 = ""; $2 = ""; print substr($0, 3) }'; }
status=0
for arg in "$@"; do
  IFS=: read -r -a libs <<<"$arg"
  lib=${libs[0]}
  missing=$(comm -23 \
    <(nm -C --undefined-only "$lib" | awk '{ $1 = ""; print substr($0, 2) }' | grep '^woof::' | sort -u) \
    <(defined "${libs[@]}" | sort -u))
  if [ -n "$missing" ]; then
    echo "$(basename "$lib") uses what no layer below it defines:"
    echo "$missing" | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "every layer uses only itself and the layers below it (${#} layers)"
exit $status
