// Bases for the classes whose `M` is one of the layer's public records. Each owns the record's parts.
#pragma once

#include <utility>

#include "ITEX/corelib/precon/ldu.hpp"

namespace tessolv::itex {

// Has no rows before a set-up, which fills it by replace.
struct SmatObject : smat {
  SmatObject() : smat{} {
    SmatPtr empty = make_smat({}, 0);
    linop = empty->linop;
    replace(*this, std::move(empty));
  }
  SmatObject(const SmatObject&) = delete;
  ~SmatObject() {
    std::free(ia);
    std::free(ja);
    std::free(a);
  }

  void discard() { replace(*this, make_smat({}, 0)); }
};

struct LduObject : ldu {
  LduObject() : ldu{} {}
  LduObject(const LduObject&) = delete;
  ~LduObject() { discard(); }

  void discard() {
    if (L) smat_free(std::exchange(L, nullptr));
    if (U) smat_free(std::exchange(U, nullptr));
    vec_release(std::exchange(D, nullptr));
  }
};

}  // namespace tessolv::itex
