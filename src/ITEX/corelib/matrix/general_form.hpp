// For the algorithms that read whole rows.
#pragma once

#include "ITEX/corelib/matrix/smat.hpp"

namespace tessolv::itex {

// A matrix in general storage: the given one, borrowed, or the expansion of its stored triangle.
class GeneralForm {
 public:
  GeneralForm() = default;
  explicit GeneralForm(const smat& A) : matrix_(&A) {
    if (!A.sym) return;
    Shape shape = shape_of(A);
    shape.symmetric = false;
    expansion_ = rearranged(A, full_structure(pattern(A), sources_for(shape)), shape);
    matrix_ = expansion_.get();
  }

  explicit operator bool() const { return matrix_ != nullptr; }
  const smat& operator*() const { return *matrix_; }
  const smat* operator->() const { return matrix_; }

 private:
  const smat* matrix_ = nullptr;
  SmatPtr expansion_;
};

}  // namespace tessolv::itex
