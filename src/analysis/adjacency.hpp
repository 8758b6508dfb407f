// The graph of a matrix: the pattern of A + Aᵀ without its diagonal. The columns of a row may come in any order.
#pragma once

#include <span>

#include "base/buffer.hpp"
#include "sparse/csr.hpp"

namespace tessolv {

// The graph of an upper triangle, or of a full pattern that is symmetric. In the first, a node lists the earlier rows
// that hold it, ascending; in both, the entries of its own row follow as they are stored.
Pattern ladj_mod_tessolv_(PatternView pattern, bool triangle);

// The graph, with ascending lists, of the matrix whose row i is row row_order[i] of any square pattern.
// An empty order is the identity.
Pattern ladjun_tessolv_(PatternView pattern, std::span<const Index> row_order);

// A graph renumbered by an elimination order, so that the symbolic algorithms read it front to back.
class OrderedGraph {
 public:
  OrderedGraph() = default;
  OrderedGraph(PatternView graph, std::span<const Index> perm, std::span<const Index> invp, int threads = 1);

  Index size() const { return static_cast<Index>(split_.size()); }
  // The neighbours of position j before and after it, in no particular order.
  std::span<const Index> earlier(Index j) const { return {lists_.data() + start_[j], lists_.data() + split_[j]}; }
  std::span<const Index> later(Index j) const { return {lists_.data() + split_[j], lists_.data() + start_[j + 1]}; }

 private:
  Buffer<Index> start_, split_, lists_;
};

}  // namespace tessolv
