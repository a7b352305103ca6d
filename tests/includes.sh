#!/usr/bin/env bash
# The include check: the first argument is the source root, each further one a layer's folder
# followed by the folders of the layers below it, separated by ':'. Every '#include "X/..."' of a
# source or header of the folder must name the folder itself or one below it; an include of a
# higher layer (even one that only uses a header's inline code or constants) is listed and fails.
set -euo pipefail
root=$1
shift
status=0
for arg in "$@"; do
  IFS=: read -r -a dirs <<<"$arg"
  own=${dirs[0]}
  for f in "$root/$own"/*.h "$root/$own"/*.cpp; do
    [ -e "$f" ] || continue
    while IFS= read -r line; do
      inc=${line#*\"}
      inc=${inc%%\"*}
      dir=$(dirname "$inc")
      ok=0
      for d in "${dirs[@]}"; do [ "$dir" = "$d" ] && ok=1; done
      if [ $ok -eq 0 ]; then
        echo "${f#"$root"/} includes $inc, which is not in ${own} or a layer below it"
        status=1
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+/[^"]+"' "$f" || true)
  done
done
[ $status -eq 0 ] && echo "every include names its own layer or one below it ($# layers)"
exit $status
