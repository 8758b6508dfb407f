// The one hierarchy, set-up loop and cycle of the multigrid methods. A Scheme is what tells the methods apart: how a
// level is coarsened, smoothed and corrected.
//
// The classes extend the C records, whose pointers they own. A set-up makes every vector that a cycle needs.
#pragma once

#include <memory>
#include <vector>

#include "ITEX/corelib/matrix/smat.hpp"
#include "tessolv/itex/multigrid.h"

namespace tessolv::itex {

struct GridLevel : aml_level {
  const int depth;
  SmatPtr own_matrix;             // A, unless that is the caller's
  VecPtr r, work;                 // of this level's order
  VecPtr x_permuted, b_permuted;  // only if A is held in the order of perm
  VecPtr coarse_x, coarse_b;      // of the next level's order

  GridLevel(int depth, aml_param* parameters);
  ~GridLevel();

  void hold(SmatPtr matrix);
  // The same for the level's own matrix in the order of perm. The cycle then permutes its vectors to match.
  void hold_permuted(SmatPtr matrix);
};

enum class Smoothing { before, after };

class Scheme {
 public:
  const char* const name;
  const Index block_size;

  Scheme(const char* name, int block_size) : name(name), block_size(std::max(block_size, 1)) {}
  virtual ~Scheme() = default;

  // The most rows of a level that is not coarsened.
  virtual Offset row_limit(const aml& ml) const { return ml.coarse_limit; }
  // Gives the level R, P and its smoother, and returns the next level's matrix. Null makes this level the coarsest.
  virtual SmatPtr coarsen(GridLevel& level) = 0;

  virtual void smooth(const aml& ml, GridLevel& level, Smoothing stage, vec& x, const vec& b) = 0;
  // coarse_b := R·r
  virtual void restrict_residual(GridLevel& level) const;
  // x := x + P·coarse_x
  virtual void correct(GridLevel& level, vec& x) const;

  // The lines of a set-up: at its start, after each level, and around the factorization.
  virtual void log_start(const smat& A) const;
  virtual void log_level(const GridLevel& level, double seconds) const;
  virtual void log_factorization() const {}
  virtual void log_summary_row(int depth, const smat& A, double percent_of_rows) const = 0;
  virtual void log_end(double seconds) const;
};

class GridHierarchy : public aml {
 public:
  GridHierarchy() : aml{.param = &parameters_} {}
  GridHierarchy(const GridHierarchy&) = delete;
  GridHierarchy& operator=(const GridHierarchy&) = delete;

  // False, after an error line, for a matrix that the scheme does not take. A set-up that fails leaves no levels.
  bool set_up(smat& A, std::unique_ptr<Scheme> scheme);

  // One V-cycle from the given level. Returns the norm of the residual after pre-smoothing; 0 on the coarsest level.
  double cycle(int depth, vec& x, const vec& b);
  // Cycles until that norm is at most eps, and returns their number.
  int iterate(vec& x, const vec& b, int maxiter, double eps);

 private:
  GridLevel& add_level();
  bool add_coarser_level();
  void log_summary() const;
  double smooth_and_correct(GridLevel& level, vec& x, const vec& b);

  aml_param parameters_{};
  std::unique_ptr<Scheme> scheme_;
  std::vector<std::unique_ptr<GridLevel>> grids_;
  std::vector<aml_level*> records_;  // behind `levels`
};

// The hierarchy that a constructor handed out.
GridHierarchy& hierarchy_of(aml* ml);

// The body of such a constructor.
aml* new_hierarchy(void set_defaults(aml&)) noexcept;

void set_aml_defaults(aml& ml);
void set_amg_defaults(aml& ml);
void set_smaggr_defaults(aml& ml);

std::unique_ptr<Scheme> aml_scheme();
std::unique_ptr<Scheme> amg_scheme(int block_size);
std::unique_ptr<Scheme> smaggr_scheme(int block_size);

// For the schemes.

// The share of A's positions that are stored.
inline double density(const smat& A) { return A.nnz / (static_cast<double>(A.m) * A.n); }
// Whether the diagonal d of a matrix on the given level can be inverted. If not, an error line is logged.
bool has_no_zero(const vec& d, int depth);
// The steps of smoothing that the parameters ask for.
inline int steps_of(const aml_param& param, Smoothing stage) {
  return stage == Smoothing::before ? param.pre_smooth : param.pst_smooth;
}
// R := [R_f I] and P := [P_f; I] for the level's nc coarse points.
void set_transfers(GridLevel& level, const smat& R_f, const smat& P_f);

}  // namespace tessolv::itex
