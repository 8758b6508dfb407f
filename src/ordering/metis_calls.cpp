// The one file that calls METIS.
#include "ordering/metis_calls.hpp"

#include <metis.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "base/failure.hpp"
#include "ordering/named_arrays.hpp"
#include "ordering/ordering.hpp"

namespace tessolv {
namespace {

// METIS reseeds and draws from rand(), replaces two signal handlers, and keeps state of its own. While a visit lasts,
// no other does, and METIS draws from a generator state that is not the caller's.
class MetisVisit {
 public:
  // Seeds with 1 on each visit, so a call draws the same numbers whatever was drawn before.
  // initstate returns the state it replaces, which the destructor puts back.
  MetisVisit() : callers_generator_(initstate(1, generator_, sizeof generator_)) {
    // A null new action makes sigaction only report the current handler.
    for (std::size_t k = 0; k < signals.size(); ++k) sigaction(signals[k], nullptr, &handlers_[k]);
  }
  // Runs before the members are destroyed, so the lock is still held while handlers and generator
  // are restored.
  ~MetisVisit() {
    for (std::size_t k = 0; k < signals.size(); ++k) sigaction(signals[k], &handlers_[k], nullptr);
    setstate(callers_generator_);
  }
  MetisVisit(const MetisVisit&) = delete;
  MetisVisit& operator=(const MetisVisit&) = delete;

 private:
  static constexpr std::array signals{SIGABRT, SIGTERM};
  static inline std::mutex one_at_a_time_;
  alignas(8) static inline char generator_[128];  // the size of the default state, and so the default sequence

  // Must stay the first of the non-static members: they are initialised in this order, and the
  // generator may be switched only under the lock.
  std::lock_guard<std::mutex> lock_{one_at_a_time_};
  char* callers_generator_;
  std::array<struct sigaction, signals.size()> handlers_{};
};

template <class Call>
void call_metis(Call call) {
  // Lives to the end of the function, so the caller's state is also restored when one of the lines
  // below throws.
  const MetisVisit visit;
  const int status = call();
  // Kept apart from other failures so that or_exit can report it as a want of memory.
  if (status == METIS_ERROR_MEMORY) throw std::bad_alloc();
  if (status != METIS_OK) throw Failure(Error::reordering, ordering_failed);
}

// METIS takes no const arrays, and its integers need not be ours.
std::vector<idx_t> copy_for_metis(const char* array, const Index* values, Index count, Index base = 0) {
  // Absent weights give an empty vector; the callers then pass a null pointer instead of its data.
  if (!values) return {};
  std::vector<idx_t> copy = named_vector<idx_t>(array, count + Offset{1});  // never empty, so never null
  std::transform(values, values + count, copy.begin(), [base](Index value) { return value - base; });
  return copy;
}

struct MetisInput {
  idx_t n;
  std::vector<idx_t> xadj, adjncy;
  std::array<idx_t, METIS_NOPTIONS> options{};

  MetisInput(const PatternView& graph, int matching_scheme)
      : n(graph.rows),
        xadj(copy_for_metis("MetisInput: xadj", graph.ia, graph.rows + 1, graph.base)),
        adjncy(copy_for_metis("MetisInput: adjncy", graph.ja, graph.entries(), graph.base)) {
    // Sets all the words, so it must come before any choice. The default numbering counts from 0,
    // which fits the copies made above.
    METIS_SetDefaultOptions(options.data());
    options[METIS_OPTION_CTYPE] = matching_scheme == 1 ? METIS_CTYPE_RM : METIS_CTYPE_SHEM;
  }
};

// Translates bit by bit: 5 = 1 + 4 becomes METIS_DBG_TIME with METIS_DBG_COARSEN. Bits missing
// from the table, such as 2 and 64, are dropped.
idx_t debug_level(int debug_bits) {
  constexpr std::array<std::pair<int, idx_t>, 6> counterparts{{{1, METIS_DBG_TIME},
                                                               {4, METIS_DBG_COARSEN},
                                                               {8, METIS_DBG_REFINE},
                                                               {16, METIS_DBG_IPART},
                                                               {32, METIS_DBG_MOVEINFO},
                                                               {128, METIS_DBG_SEPINFO}}};
  idx_t level = 0;
  for (const auto& [ours, theirs] : counterparts) level |= debug_bits & ours ? theirs : 0;
  return level;
}

}  // namespace

Ordering METIS41TESSOLV_NodeND(const PatternView& graph, const NDOptions& options) {
  // An empty graph gets an empty ordering without a visit to METIS.
  if (graph.rows < 1) return {};
  MetisInput input(graph, options.CType);
  auto& words = input.options;
  words[METIS_OPTION_IPTYPE] = options.init_scheme == 2 ? METIS_IPTYPE_NODE : METIS_IPTYPE_EDGE;
  words[METIS_OPTION_RTYPE] = options.refine_scheme == 1 ? METIS_RTYPE_SEP2SIDED : METIS_RTYPE_SEP1SIDED;
  words[METIS_OPTION_DBGLVL] = debug_level(options.debug_bits);
  words[METIS_OPTION_COMPRESS] = (options.order_flags & NDOptions::compress_flag) != 0;
  words[METIS_OPTION_CCORDER] = (options.order_flags & NDOptions::components_flag) != 0;
  // A factor of 0 turns pruning off; negative factors and graphs without edges end up there.
  words[METIS_OPTION_PFACTOR] = graph.entries() > 0 ? std::max(options.prune_factor, 0) : 0;
  words[METIS_OPTION_NSEPS] = options.sep_trials;

  std::vector<idx_t> perm = named_vector<idx_t>("METIS41TESSOLV_NodeND: perm", graph.rows);
  std::vector<idx_t> iperm = named_vector<idx_t>("METIS41TESSOLV_NodeND: iperm", graph.rows);
  call_metis([&] {
    return METIS_NodeND(&input.n, input.xadj.data(), input.adjncy.data(), nullptr, words.data(), perm.data(),
                        iperm.data());
  });
  // Converts from idx_t back to Index, which may differ in width.
  return {{perm.begin(), perm.end()}, {iperm.begin(), iperm.end()}};
}

KwayPartition METIS41TESSOLV_PartGraphKway(const PatternView& graph, int nparts, const KwayChoices& choices) {
  // METIS divides by zero when asked for one part, and prints complaints when asked for more parts than vertices.
  idx_t parts = std::min(nparts, graph.rows), constraints = 1, edgecut = 0;
  // Fewer than two parts puts all vertices into part 0, and METIS is not called. For 8 parts of 5
  // vertices, parts is 5 and the call goes ahead.
  if (parts < 2) return {std::vector<Index>(std::max(graph.rows, 0))};

  MetisInput input(graph, choices.CType);
  std::vector<idx_t> vwgt = copy_for_metis("METIS41TESSOLV_PartGraphKway: vwgt", choices.vwgt, graph.rows);
  std::vector<idx_t> adjwgt = copy_for_metis("METIS41TESSOLV_PartGraphKway: adjwgt", choices.adjwgt, graph.entries());
  std::vector<idx_t> part = named_vector<idx_t>("METIS41TESSOLV_PartGraphKway: part", graph.rows);
  call_metis([&] {
    // Null weights mean 1 throughout to METIS, and the other null pointers leave sizes, part
    // targets and tolerance at its defaults.
    return METIS_PartGraphKway(&input.n, &constraints, input.xadj.data(), input.adjncy.data(),
                               choices.vwgt ? vwgt.data() : nullptr, nullptr, choices.adjwgt ? adjwgt.data() : nullptr,
                               &parts, nullptr, nullptr, input.options.data(), &edgecut, part.data());
  });
  return {{part.begin(), part.end()}, static_cast<Index>(edgecut)};
}

}  // namespace tessolv
