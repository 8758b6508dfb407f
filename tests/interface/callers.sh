#!/usr/bin/env bash
# Builds a small program on the installed library with every compiler and code model that a user may choose, and runs
# it: each build must link without a warning or a text relocation, and see the library's variables as its own.
# usage: callers.sh BUILD_DIR ITERATIVE "TARGET_FLAGS" "EMULATOR" COMPILER... (C compilers; a name with ++ is C++,
#        one with fortran Fortran)
set -euo pipefail
here=$(cd "$(dirname "$0")/callers" && pwd) support=$(cd "$(dirname "$0")/../support" && pwd)
build=$1 iterative=$2 target=($3) emulator=($4)
shift 4
work=$build/callers
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
lib=$(dirname "$(find "$work/prefix" -name 'libtessolv*.so' | head -n 1)")
library=$(basename "$(find "$lib" -name 'libtessolv*.so' | head -n 1)" .so)

models=("" "-fPIE -pie" "-fno-pie -no-pie" "-fPIC")
failed=0 built=0
for compiler in "$@"; do
  case $compiler in
    *fortran*) [ "$iterative" = 1 ] || continue; source=(-J "$work" "$here/caller.f90") ;;
    *++*) source=(-x c++ -std=c++17 "$here/caller.c") ;;
    *) source=(-std=c99 "$here/caller.c") ;;
  esac
  for model in "${models[@]}"; do
    name="$compiler ${model:-(default)}"
    program=$work/caller-$built
    built=$((built + 1))
    # shellcheck disable=SC2086 # the model is a list of flags
    if ! output=$("$compiler" "${target[@]}" $model -O1 -Wall -DCALLER_ITERATIVE="$iterative" -I"$work/prefix/include" \
                  -I"$support" "${source[@]}" -L"$lib" -Wl,-rpath,"$lib" -l"${library#lib}" -lm -o "$program" 2>&1) ||
       [ -n "$output" ]; then
      printf '%s: the build said\n%s\n' "$name" "$output"
      failed=$((failed + 1))
      continue
    fi
    if readelf --dynamic "$program" | grep -q TEXTREL; then
      echo "$name: the program has text relocations"
      failed=$((failed + 1))
      continue
    fi
    if ! "${emulator[@]}" "$program" >"$program.out" 2>"$program.err" ||
       ! grep -qx 'caller: passed' "$program.out" || ! grep -qx 'caller: done' "$program.err"; then
      printf '%s: the program failed\n' "$name"
      cat "$program.out" "$program.err"
      failed=$((failed + 1))
    fi
  done
done
echo "$((built - failed)) of $built builds passed"
[ "$failed" = 0 ] && [ "$built" -gt 0 ]
