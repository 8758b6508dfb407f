// The storage of a factor, which outlives a factorization so that the next one finds its pages mapped.
#include "factor/factorize.hpp"

namespace tessolv {
namespace {

template <class T>
void allocate_values(const Supernodes& supernodes, Factor& factor) {
  const Offset lower = supernodes.xlnz.back(), upper = supernodes.xunz.empty() ? 0 : supernodes.xunz.back();
  const auto* kept = std::get_if<FactorValues<T>>(&factor.values);
  if (kept && kept->lnz.size() == lower && kept->unz.size() == upper) return;
  auto& values = factor.values.emplace<FactorValues<T>>();
  values = {Buffer<T>(lower), Buffer<T>(upper)};
}

}  // namespace

void allocate_factor(const Analysis& analysis, FactorKind kind, Factor& factor) {
  factor.kind = kind;
  factor.pivot.resize(kind.pivoting == Pivoting::cholesky ? 0 : analysis.n);
  factor.colpivot.resize(kind.pivoting == Pivoting::complete ? analysis.n : 0);
  if (kind.single) return allocate_values<float>(analysis.supernodes, factor);
  with_scalar(has_complex_values(kind.type), [&]<class T>(T) { allocate_values<T>(analysis.supernodes, factor); });
}

}  // namespace tessolv
