#!/usr/bin/env bash
# Builds one program of programs/ on the installed library as a user builds it: the C compiler with no flags but the
# target's, then runs it with the library's file as its argument. A program that loads the library itself is not
# linked with it.
# usage: programs.sh BUILD_DIR PROGRAM link|load "TARGET_FLAGS" "EMULATOR" COMPILER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 name=$2 how=$3 target=($4) emulator=($5) compiler=$6
work=$build/programs/$name
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
library=$(find "$work/prefix" -name 'libtessolv*.so' | head -n 1)
lib=$(dirname "$library") stem=$(basename "$library" .so)
[ "$how" = link ] && linked=(-L"$lib" -Wl,-rpath,"$lib" -l"${stem#lib}") || linked=()

# A program that a user builds says nothing as it builds.
# shellcheck disable=SC2068 # the target's flags are a list, and may be none
if ! output=$("$compiler" ${target[@]} -I"$work/prefix/include" -I"$here/../support" "$here/programs/$name.c" \
              ${linked[@]+"${linked[@]}"} -lm -o "$work/$name" 2>&1) || [ -n "$output" ]; then
  printf '%s: the build said\n%s\n' "$name" "$output"
  exit 1
fi
${emulator[@]+"${emulator[@]}"} "$work/$name" "$library"
