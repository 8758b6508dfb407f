#!/usr/bin/env bash
# The shared library exports exactly the names that the headers declare, and lets callers share exactly the variables
# that are written.
# usage: exports.sh INCLUDE_DIR LIBRARY THREADS ITERATIVE COMPILER SHARED_LIST, where THREADS and ITERATIVE are 0 or 1
set -euo pipefail
include=$1 library=$2 threads=$3 iterative=$4 compiler=$5 shared_list=$6
export LC_ALL=C

# Through the umbrella headers, so that a header which none of them includes is noticed too.
headers=(tessolv.h tessolv/ordering.h tessolv/kernels.h)
[ "$iterative" = 0 ] || headers+=(tessolv/itex.h)

# With export.h held back, its marks survive the preprocessor. A marked statement declares one function or variables.
declared() {
  printf '#include <%s>\n' "${headers[@]}" | "$compiler" -E -P -DTESSOLV_EXPORT_H -I"$include" -x c - |
    tr '\n;' ' \n' | sed -nE 's/.*TESSOLV_(API|DATA) //p' | sed -E 's/\(.*//; s/\[[^]]*\]//g' | tr , '\n' |
    grep -oE '\w+ *$' | tr -d ' ' | if [ "$threads" = 0 ]; then grep -vx tessolv_exist_parallel_; else cat; fi
}

exported() { nm --dynamic --defined-only --format=posix "$library" | cut -d' ' -f1; }

diff --unified=0 --label declared --label exported <(declared | sort -u) <(exported | sort -u)

# A variable in .data or .bss (not in the read-only data that relocations fill) is written, by the library or by a caller, and must be one object for both: the list of
# names that keep the ordinary binding holds those and no other, such as a constant table.
writable_sections=$(readelf -SW "$library" | sed -nE 's/^ *\[ *([0-9]+)\] (\.data|\.data\.rel|\.data\.rel\.local|\.bss) .*/\1/p' | paste -sd'|')
written() {
  readelf -W --dyn-syms "$library" | awk -v sections="^($writable_sections)$" '$4 == "OBJECT" && $7 ~ sections {print $8}'
}
listed() { sed -nE 's/^ *(\w+);$/\1/p' "$shared_list" | grep -Fxf <(exported); }
diff --unified=0 --label written --label shared <(written | sort -u) <(listed | sort -u)
echo "$(exported | wc -l) names"
