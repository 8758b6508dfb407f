#!/usr/bin/env bash
# Every public header compiles alone, and with all the others, in the language of the given compiler command.
# usage: headers.sh INCLUDE_DIR COMPILER [FLAG ...]
set -euo pipefail
cd "$1"
shift
compile=("$@" -fsyntax-only -Wall -Wextra -pedantic -Werror -I. -)

includes=$(find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include <\1>|')
body='int main(void) { return 0; }'
while read -r include; do
  printf '%s\n' "$include" "$body" | "${compile[@]}"
done <<<"$includes"
printf '%s\n' "$includes" "$body" | "${compile[@]}"
