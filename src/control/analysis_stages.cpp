// Stages 1 to 3, each under the name of the block that it fills.
#include <algorithm>
#include <cmath>

#include "analysis/stages.hpp"
#include "control/stages.hpp"

namespace tessolv {
namespace {

// Runs the analysis stages once and gives up the result: run can be called only on a temporary and
// moves analysis_ out. The stages hand data on through matching_, work_ and analysis_, so their
// order in run is fixed.
class AnalysisStages {
 public:
  explicit AnalysisStages(Run& run)
      : call_(run.call), basic_(run.basic), timers_(run.timers), settings_(analysis_settings(call_, basic_.settings)) {}

  Analysis run() && {
    match();
    order();
    find_structure();
    map_entries();
    list_updates();
    report();
    return std::move(analysis_);
  }

 private:
  // Adds the block to the peak only, and only after the stage has returned. A stage whose memory
  // stays must add to the permanent figure itself, as map_entries does with the shrunk size.
  template <class Stage>
  void fill(Block block, Stage&& stage) {
    block.allocate(stage);
    basic_.memory.peak += block.kilobytes();
  }

  void match() {
    matching_ = blocks_.matching_work().allocate([&] { return match_and_scale(call_.matrix, settings_); });
    // The matching work counts in the peak alone, the padded part in both figures.
    basic_.memory.peak += blocks_.matching_kilobytes() + blocks_.padded_kilobytes();
    basic_.memory.permanent += blocks_.padded_kilobytes();
  }

  void order() {
    // Added before the stage runs, so if the ordering throws, the peak already includes these two
    // blocks but not struc_s0.
    basic_.memory.peak += blocks_.work_i0().kilobytes() + blocks_.struc_s1().kilobytes();
    fill(blocks_.struc_s0(), [&] {
      const OrderingTimes times = reorder1_tessolv_(call_.matrix, settings_, matching_, work_, analysis_);
      timers_.add(Timer::adjacency, times.adjacency);
      timers_.add(Timer::ordering, times.ordering);
      timers_.add(Timer::symbolic, times.symbolic);
    });
  }

  void find_structure() {
    fill(blocks_.struc_s2(), [&] { timers_.measure(Timer::symbolic, [&] { reorder2_tessolv_(work_, analysis_); }); });
  }

  void map_entries() {
    const auto map = stores_triangle(call_.matrix.type) ? invs_perm_mod_tessolv_ : inv_perm_mod_mod_tessolv_;
    fill(blocks_.struc_fi(), [&] { map(call_.matrix, work_, analysis_); });
    basic_.memory.permanent += blocks_.struc_fi_shrunk().kilobytes();
  }

  // One thread reads the lists too, but only several have blocks and a timer of their own for them.
  void list_updates() {
    const auto list = [&] { reorder3_tessolv_(settings_, work_, analysis_); };
    if (settings_.nproc == 1) return blocks_.struc_fi().allocate(list);
    fill(blocks_.loc_int2(), [&] { timers_.measure(Timer::update_lists, list); });
    basic_.memory.peak += blocks_.up_uplen().kilobytes();
    basic_.memory.permanent += blocks_.up_uplen().kilobytes();
  }

  void report() {
    const Iparam iparam = call_.iparam;
    const AnalysisFigures& figures = analysis_.figures;
    // A negative entry of iparam asks for its figure. The operation count is also worked out and
    // reported when messages are on, rounded to the nearest whole number: 12.6 becomes 13.
    if (basic_.settings.messages || iparam[Param::operations] < 0) {
      basic_.mflop = blocks_.struc_fi().allocate([&] { return flops_tessolv_(analysis_, call_.matrix.type); });
      iparam.report(Param::operations, std::llround(basic_.mflop));
    }
    if (iparam[Param::factor_entries] < 0) iparam.report(Param::factor_entries, figures.nnz_l + figures.nnz_u);
    // The analysis counts from 0 and the caller from 1, so 0, 2, 1 is handed out as 1, 3, 2.
    if (iparam[Param::permutation] < 0)
      std::ranges::transform(analysis_.perm, call_.perm, [](Index j) { return j + 1; });
    basic_.memory.factor = fact_cgs_alloc_fc_(call_, settings_.nproc, false, figures).estimate;
  }

  const Call& call_;
  Basic& basic_;
  Timers& timers_;
  // Members are initialized in the order of their declaration. The settings need call_ and basic_,
  // and blocks_ must stay last because it is built from the members above it.
  const AnalysisSettings settings_;
  Matching matching_;
  AnalysisWork work_;
  Analysis analysis_;
  const AnalysisBlocks blocks_{call_, settings_, matching_, analysis_};
};

}  // namespace

// If a stage throws, the assignment does not happen, so a partial analysis never reaches the
// record.
void run_analysis(Run& run) { run.basic.analysis = AnalysisStages(run).run(); }

}  // namespace tessolv
