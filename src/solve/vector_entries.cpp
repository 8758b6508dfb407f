// The C entries of the vector kernels.
#include <bit>

#include "solve/vectors.hpp"
#include "tessolv/kernels/vectors.h"

using namespace tessolv;

// In these entries n counts elements, and nothing is touched if it is zero or negative.
void pvclri_(const int* n, int* x) { clear_vector(default_team(), *n, x); }
void pvclrr_(const int* n, double* x) { clear_vector(default_team(), *n, x); }
void pvclrr_32_(const int* n, float* x) { clear_vector(default_team(), *n, x); }
// n complex values, so 2n doubles are cleared.
void cclrr_(const int* n, double* x) { clear_vector(default_team(), *n, as_complex(x)); }

void pvmovxy_(const int* n, const double* x, double* y) { copy_vector(default_team(), *n, x, y); }
void pvmovxy_32_(const int* n, const float* x, float* y) { copy_vector(default_team(), *n, x, y); }
void cmovxy_(const int* n, const double* x, double* y) {
  copy_vector(default_team(), *n, as_complex(x), as_complex(y));
}
void pimovxy_(const int* n, const intptr_t* x, intptr_t* y) { copy_vector(default_team(), *n, x, y); }
void pi4movxy_(const int* n, const int* x, int* y) { copy_vector(default_team(), *n, x, y); }
// Both move int, whatever the width of intptr_t.
void pjmovxy_(const int* n, const int* x, int* y) { pi4movxy_(n, x, y); }
void pj4movxy_(const int* n, const int* x, int* y) { pi4movxy_(n, x, y); }

void pvrmxay_(const int* n, const double* a, const double* x, double* y) { add_multiple(default_team(), *n, *a, x, y); }
// The result replaces x here, x := a·x + y, whereas pvrmxay_ updates y.
void pvrxayx_(const int* n, const double* a, double* x, const double* y) {
  scale_and_add(default_team(), *n, *a, x, y);
}
// z may be x or y itself, since element i depends on no other index.
void pvaxyrz_(const int* n, const double* x, const double* y, double* z) {
  for_each_element(default_team(), *n, [=](Offset i) { z[i] = x[i] + y[i]; });
}
// y := y − x, as a multiple of −1.
void pvsxyry_(const int* n, const double* x, double* y) { add_multiple(default_team(), *n, -1, x, y); }
void pvaxyry_(const int* n, const double* x, double* y) { add_multiple(default_team(), *n, 1, x, y); }

// The square of the norm: no root is taken.
double pvnorm2_(const int* n, const double* x) { return squared_norm(default_team(), *n, x); }
double cnorm2_(const int* n, const double* x) { return squared_norm(default_team(), *n, as_complex(x)); }
double pdscap1_(const int* n, const double* x, const double* y) { return dot(default_team(), *n, x, y); }
// Nothing is conjugated: for the single value i this gives −1, where cnorm2_ gives 1. The bit_cast
// carries the two doubles over to the C complex type.
double _Complex zscap1_(const int* n, const double* x, const double* y) {
  return std::bit_cast<double _Complex>(dot(default_team(), *n, as_complex(x), as_complex(y)));
}

// Both sides are doubles, so the conv entries are plain copies.
void conv8_16_(const int* n, const double* x, double* y) { pvmovxy_(n, x, y); }
void conv16_8_(const int* n, const double* x, double* y) { pvmovxy_(n, x, y); }
void c_conv16_32_(const int* n, const double* x, double* y) { cmovxy_(n, x, y); }
void c_conv32_16_(const int* n, const double* x, double* y) { cmovxy_(n, x, y); }

// Updates x by dx and returns the 1-norm of dx in s; whether x stayed finite is not reported.
void sum8_16_(const int* n, const double* dx, double* x, double* s) {
  *s = add_correction(default_team(), *n, dx, x, Magnitude::modulus).sum;
}
// Counts each value by its modulus: 3 + 4i adds 5 to the sum, not 7.
void c_sum16_32_(const int* n, const double* dx, double* x, double* s) {
  *s = add_correction(default_team(), *n, as_complex(dx), as_complex(x), Magnitude::modulus).sum;
}
