/*
 * Derives new sparsity patterns from a given one. Each derivation walks the input with
 * for_each_entry and hands collect_rows a row, a column and a source, which is the entry's index
 * in the input, or `none` for an added diagonal. permuted, with_diagonal and the two symmetric
 * patterns sort their rows before returning; the others return them as collected.
 */
#include "sparse/structure.hpp"

#include "sparse/row_sort.hpp"

namespace tessolv {
namespace {

Pattern both_directions(PatternView a, bool keep_diagonal) {
  Pattern result = collect_rows(a.rows, a.rows, Sources::drop, [&](auto add) {
    for_each_entry(a, [&](Index i, Index j, Index k) {
      if (i != j) add(j, i, k);
      if (i != j || keep_diagonal) add(i, j, k);
    });
  });
  // Where (i, j) and (j, i) are both stored, each arrives twice; one of each stays.
  sort_rows_uniquely(result);
  return result;
}

}  // namespace

void sort_rows(Rearranged& a) {
  // The sources move with their columns, so each still names the entry it came from.
  sort_rows(a.rows(), a.ia.data(), a.ja.data(), a.source.empty() ? nullptr : a.source.data());
}

void sort_rows_uniquely(Pattern& a) {
  sort_rows<Index>(a.rows(), a.ia.data(), a.ja.data(), nullptr);
  Index kept = 0;
  // k runs on across the rows because ia[i] has already been overwritten with the compacted start.
  // Sorted rows {0, 2, 2} and {1, 1} become {0, 2} and {1}, with ia 0, 2, 3. Resetting `previous`
  // keeps a column that also ended the row before.
  for (Index i = 0, k = 0; i < a.rows(); ++i) {
    for (Index previous = none; k < a.ia[i + 1]; ++k) {
      if (a.ja[k] != previous) a.ja[kept++] = previous = a.ja[k];
    }
    a.ia[i + 1] = kept;
  }
  a.ja.resize(kept);
}

Rearranged transposed(PatternView a, Sources sources) {
  return collect_rows(a.columns, a.rows, sources,
                      [&](auto add) { for_each_entry(a, [&](Index i, Index j, Index k) { add(j, i, k); }); });
}

Rearranged strict_upper_transposed(PatternView a, Sources sources) {
  return collect_rows(a.columns, a.rows, sources, [&](auto add) {
    for_each_entry(a, [&](Index i, Index j, Index k) {
      if (j > i) add(j, i, k);
    });
  });
}

Rearranged full_structure(PatternView upper, Sources sources) {
  return collect_rows(upper.rows, upper.columns, sources, [&](auto add) {
    for_each_entry(upper, [&](Index i, Index j, Index k) {
      add(i, j, k);
      // Both copies carry the same source. The input must hold one triangle only, or entries would
      // appear twice.
      if (j != i) add(j, i, k);
    });
  });
}

Pattern symmetrized(PatternView a) { return both_directions(a, true); }

Pattern adjacency(PatternView a) { return both_directions(a, false); }

Rearranged permuted(PatternView a, bool upper, std::span<const Index> position_of, Sources sources) {
  Rearranged result = collect_rows(a.rows, a.columns, sources, [&](auto add) {
    for_each_entry(a, [&](Index i, Index j, Index k) {
      const Index p = position_of[i], q = position_of[j];
      // With 1 moved to 4 and 3 to 2, entry (1, 3) lands on (4, 2), below the diagonal, and is
      // stored as (2, 4).
      const bool mirrored = upper && q < p;
      add(mirrored ? q : p, mirrored ? p : q, k);
    });
  });
  sort_rows(result);
  return result;
}

Rearranged with_diagonal(PatternView a, Sources sources) {
  Rearranged result = collect_rows(a.rows, a.columns, sources, [&](auto add) {
    for (Index i = 0; i < std::min(a.rows, a.columns); ++i) {
      if (find_entry(a, i, i) == none) add(i, i, none);
    }
    for_each_entry(a, add);
  });
  sort_rows(result);
  return result;
}

Rearranged submatrix(PatternView a, Index first_row, Index rows, Index first_column, Index columns, Sources sources) {
  // Only the view's row offsets shift. They still index the whole column array, so k remains the
  // entry's index in the full matrix.
  a.ia += first_row;
  a.rows = rows;
  return collect_rows(rows, columns, sources, [&](auto add) {
    for_each_entry(a, [&](Index i, Index j, Index k) {
      if (j >= first_column && j - first_column < columns) add(i, j - first_column, k);
    });
  });
}

// A linear scan, so the row need not be sorted; of equal columns the first is found.
Index find_entry(PatternView a, Index i, Index j) {
  for (Index k = a.begin(i); k < a.end(i); ++k) {
    if (a.column(k) == j) return k;
  }
  return none;
}

}  // namespace tessolv
