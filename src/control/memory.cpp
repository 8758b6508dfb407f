/*
 * Computes the size of each named block from counts of the matrix, the thread settings and the
 * analysis figures. Nothing is allocated here: a Block is a name and a byte count, used for the
 * reported kilobytes and for the error when memory runs out. AnalysisBlocks works on references,
 * so the same method can give a different size after a later stage.
 */
#include "control/memory.hpp"

#include <algorithm>

#include "base/config.hpp"

namespace tessolv {

using enum BlockName;

Block factor_table_block(int max_fac_store) {
  // A negative count is taken as 0, and even then the block reports 1 kilobyte, since kilobytes()
  // rounds down and adds one.
  return Block::of_integers(fact_adr, 6 * Offset{std::max(max_fac_store, 0)});
}

void MemoryFigures::report(Iparam iparam) const {
  iparam.report(Param::peak_memory, peak);
  iparam.report(Param::permanent_memory, permanent);
  iparam.report(Param::factor_memory, factor);
}

// A padded pattern replaces the caller's as the base of these sizes, but the weights of the
// matching keep to the caller's own count.
Offset AnalysisBlocks::nnz() const {
  return matching_.padded ? std::ssize(matching_.padded->ja) : call_.matrix.pattern.entries();
}

Offset AnalysisBlocks::adjacency_capacity() const {
  if (is_unsymmetric(call_.matrix.type)) return 3 * nnz() + n();
  // n entries are taken off for the diagonal, and a stored triangle counts twice: n = 4 with 7
  // entries gives 2 * (7 - 4) = 6.
  return (stores_triangle(call_.matrix.type) ? 2 : 1) * (nnz() - n());
}

Block AnalysisBlocks::matching_work() const { return Block::of_integers(BlockName::matching_work, 6 * n() + 23); }

Offset AnalysisBlocks::matching_kilobytes() const {
  const MatrixType type = call_.matrix.type;
  const Offset results = Block::of_integers(match_perm, (Offset{call_.max_fac_store} + 1) * n() + 3).kilobytes() +
                         Block::of_doubles(scale_rc, 2 * n()).kilobytes();
  // Without matching, an unsymmetric matrix still counts the match_perm and scale_rc blocks, and
  // other types count nothing.
  if (settings_.matching_mode == 0) return is_unsymmetric(type) ? results : 0;

  const Offset weights = 3 * n() + Offset{call_.matrix.pattern.entries()} * (has_complex_values(type) ? 2 : 1);
  const Block table = Block::of_integers(BlockName::matching_work, ddist_capacity());
  return results + matching_work().kilobytes() + Block::of_doubles(matching_weights, weights).kilobytes() +
         (is_indefinite(type) ? table.kilobytes() : 0);
}

// Its row starts, columns and values, and the place in it of each of the caller's entries.
Offset AnalysisBlocks::padded_kilobytes() const {
  if (!matching_.padded) return 0;
  return Block::of_integers(BlockName::matching_work, n() + 1 + 3 * nnz() + call_.matrix.pattern.entries()).kilobytes();
}

Block AnalysisBlocks::struc_s0() const {
  return Block::of_integers(BlockName::struc_s0, 7 * n() + 22 + (2 * nproc() + 3) * n() + ddist_capacity());
}

Block AnalysisBlocks::work_i0() const {
  const Offset adjacency = adjacency_capacity();
  // When an indefinite matrix is matched, the number of parts comes from the subtrees of the
  // matching, not from the settings.
  const bool ordered_by_matching = is_indefinite(call_.matrix.type) && settings_.matching_mode > 0;
  const Offset npart = ordered_by_matching ? std::ssize(matching_.subtrees) : settings_.npart;
  // The largest of five demands decides; they are not added up.
  const Offset longest = std::max({
      settings_.ordering == OrderingMethod::nested_dissection ? 5 : nproc() + adjacency + 3 + n() + ddist_capacity(),
      6 * n() * npart + 4 * n() + 3,
      nproc() + 1 + 2 * n() + 2 * nproc() * n(),
      3 * n() + 3 + 2 * adjacency,
      (nproc() + 1) * n() + adjacency,
  });
  return Block::of_integers(BlockName::work_i0, longest + 15);
}

Block AnalysisBlocks::struc_s1() const {
  return Block::of_integers(BlockName::struc_s1, adjacency_capacity() + 2 * n() + 17);
}

Block AnalysisBlocks::struc_s2() const { return Block::of_integers(BlockName::struc_s2, 7 * nsuper() + nsub() + 18); }

Block AnalysisBlocks::struc_fi() const {
  const Offset structure = analysis_.figures.adjacency + 8 * nsuper() + 11 * n() + nsub() + ddist_capacity() + 46;
  const Offset maps = (settings_.scaling ? 3 : 2) * nnz();
  const Offset threads = 2 * nproc() * n() + (nproc() > 1 ? 2 * nsuper() : 0);
  return Block::of_integers(BlockName::struc_fi, structure + maps + threads);
}

Block AnalysisBlocks::struc_fi_shrunk() const {
  const AnalysisFigures& figures = analysis_.figures;
  const Offset structure = 5 * n() + 7 * nsuper() + nsub() + ddist_capacity() + 24;
  // l_entries is rounded up to an even count before u_entries is added, so 7 and 5 give 8 + 5 =
  // 13.
  const Offset places =
      stores_triangle(call_.matrix.type) ? nnz() + 3 : figures.l_entries + figures.l_entries % 2 + figures.u_entries;
  const Offset maps = nnz() + 2 * n() + 6 + places + (settings_.scaling ? nnz() + 3 : 2);
  const Offset threads = (2 * nproc() + 1) * n() + nsuper() + 1 + (nproc() > 1 ? 2 * nsuper() + 4 : 0);
  return Block::of_integers(BlockName::struc_fi, structure + maps + threads);
}

Block AnalysisBlocks::loc_int2() const { return Block::of_integers(BlockName::loc_int2, 2 * nsub() + 15); }

Block AnalysisBlocks::up_uplen() const {
  const AnalysisFigures& figures = analysis_.figures;
  const Offset lists = 2 * (figures.up_length + figures.updsrc_length);
  const Offset cursors = Offset{figures.separator_supernodes} * (analysis_.npart() + 1);
  return Block::of_integers(BlockName::up_uplen, nsuper() + 16 + lists + cursors);
}

NumericBlocks fact_cgs_alloc_fc_(const Call& call, int nproc, bool single_precision, const AnalysisFigures& figures) {
  const MatrixType type = call.matrix.type;
  const Offset n = call.matrix.n(), nb = call.nb, threads = nproc, value_size = has_complex_values(type) ? 2 : 1;

  const Offset entries = figures.nnz_l + figures.nnz_u;
  // In the macOS variant two single-precision entries share a double, rounded up: 7 entries take
  // 4. Otherwise precision does not change the size.
  const Offset factor = (macos_variant && single_precision ? (entries + 1) / 2 : entries) * value_size;

  Offset slice = std::max({4 * figures.tmpsiz, n, nb * figures.longest_column}) * value_size;
  // Rounds each thread's slice up to a multiple of 1024 doubles, so 1500 becomes 2048; a single
  // thread keeps the exact size.
  if (macos_variant && threads > 1) slice = (slice + 1023) / 1024 * 1024;
  const Block work = Block::of_doubles(work_r0, threads * slice);

  const Offset iteration = (macos_variant ? 6 : 5) * n + 9 + 2 * threads;
  const Offset vectors = call.iparam[Param::max_refinement] >= 0 ? 2 : stores_triangle(type) ? 5 : 3;

  // The two counts are rounded down separately. With nnz_l = 2047, nnz_u = 500 and real values
  // this gives 2 + 0, hence 2 * 8 + 1 = 17 kilobytes before the work is added.
  const Offset kilo_entries = (figures.nnz_l + 1) / 1024 + (figures.nnz_u + 1) / 1024;
  return {
      .factor = Block::of_doubles(fact_lu, factor),
      .work = work,
      .iteration = Block::of_doubles(cgs_arr, iteration * nb * value_size),
      .refinement = Block::of_doubles(cgs_arr, (vectors * n + 2 * threads) * nb * value_size),
      .estimate = (kilo_entries > 0 ? kilo_entries * 8 * value_size + 1 : 0) + work.kilobytes(),
  };
}

}  // namespace tessolv
