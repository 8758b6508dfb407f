// What steers a call: its matrix type and the entries of iparam, decoded.
#pragma once

#include "analysis/settings.hpp"
#include "control/call.hpp"
#include "solve/solve.hpp"

namespace tessolv {

struct Settings {
  MatrixType type{};  // the call's, which may be the negative of the analysed one
  bool messages = false;
  int nproc = 1;
  Index panel_width = 0;
  OrderingMethod ordering = OrderingMethod::nested_dissection;
  bool caller_order = false;
  int perturbation_exponent = 0;
  bool bunch_kaufman = false;
  bool transposed = false;
  SolvePart part{};
  int iteration = 0;  // K: 0 none, ±2 CG, else CGS; negative keeps the stored factor whatever it costs

  // These are read only while Param::use_given is 1, and otherwise stay as they were.
  double tolerance = 1e-12;
  bool subtree_scheme = false;
  bool threaded_solve = false;
  bool threaded_dissection = false;
  bool single_precision = false;

  // Takes over the entries of a call that has passed the input check.
  void read(const Call& call);
};

// These and the matching's entries, which only an analysis reads.
AnalysisSettings analysis_settings(const Call& call, const Settings& settings);

// The diagonal shortcut keeps no Settings, and reads these by themselves.
int thread_count(Iparam iparam);
bool is_transposed(const Call& call);
// The matching's mode for the call's type: 0 if it does not match, and then its analysis does not read the values.
int matching_mode(const Call& call);
SolvePart solve_part(Iparam iparam);

}  // namespace tessolv
