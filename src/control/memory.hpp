// The named blocks of a handle, and the memory figures that iparam reports.
//
// The figures are a contract with callers: each block counts with the size that its formula gives, which estimates
// what the typed records behind it take.
#pragma once

#include <new>

#include "analysis/analysis.hpp"
#include "analysis/matching.hpp"
#include "analysis/settings.hpp"
#include "base/failure.hpp"
#include "control/call.hpp"

namespace tessolv {

// The value is the error code of a failed allocation; its hundreds select the name.
enum class BlockName {
  basic = -100,
  fact_adr = -200,
  struc_s0 = -400,
  matching_work = -401,
  matching_weights = -402,
  match_perm = -403,
  scale_rc = -404,
  work_i0 = -500,
  struc_s1 = -600,
  struc_s2 = -700,
  struc_fi = -800,
  loc_int2 = -900,
  up_uplen = -1000,
  fact_lu = -1100,
  work_r0 = -1200,
  cgs_arr = -1300,
};

struct Block {
  BlockName name;
  Offset bytes;

  static Block of_integers(BlockName name, Offset count) { return {name, 4 * count}; }
  static Block of_doubles(BlockName name, Offset count) { return {name, 8 * count}; }

  Offset kilobytes() const { return bytes / 1024 + 1; }

  // Runs the step that makes this block, and names the block if memory runs out.
  template <class Step>
  decltype(auto) allocate(Step&& step) const {
    try {
      return step();
    } catch (const std::bad_alloc&) {
      throw Failure(Error::memory, static_cast<int>(name), bytes);
    }
  }
};

inline constexpr Block basic_block{BlockName::basic, 960};
Block factor_table_block(int max_fac_store);

// In kilobytes.
struct MemoryFigures {
  Offset peak = 0;       // every block of the analysis
  Offset permanent = 0;  // those that it keeps
  Offset factor = 0;     // factorization and solve; an estimate until a factor exists

  void report(Iparam iparam) const;
};

// The blocks of one analysis. Each size can be asked for once the stages before its block have run.
class AnalysisBlocks {
 public:
  AnalysisBlocks(const Call& call, const AnalysisSettings& settings, const Matching& matching, const Analysis& analysis)
      : call_(call), settings_(settings), matching_(matching), analysis_(analysis) {}

  Block matching_work() const;
  Offset matching_kilobytes() const;  // matching_work() and the other blocks of the matching
  Offset padded_kilobytes() const;
  Block struc_s0() const;
  Block work_i0() const;
  Block struc_s1() const;
  Block struc_s2() const;
  Block struc_fi() const;
  Block struc_fi_shrunk() const;
  Block loc_int2() const;
  Block up_uplen() const;

 private:
  Offset n() const { return call_.matrix.n(); }
  Offset nnz() const;
  Offset nproc() const { return settings_.nproc; }
  Offset nsuper() const { return analysis_.supernodes.count(); }
  Offset nsub() const { return analysis_.supernodes.xlindx.back(); }
  Offset ddist_capacity() const { return std::max<Offset>(16, 4 * Offset{settings_.npart} + 4); }
  Offset adjacency_capacity() const;

  const Call& call_;
  const AnalysisSettings& settings_;
  const Matching& matching_;
  const Analysis& analysis_;
};

// The blocks of one factorization or solve.
struct NumericBlocks {
  Block factor, work, iteration, refinement;
  Offset estimate;  // of the factor and the work, in kilobytes
};

NumericBlocks fact_cgs_alloc_fc_(const Call& call, int nproc, bool single_precision, const AnalysisFigures& figures);

}  // namespace tessolv
