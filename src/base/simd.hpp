// Kernels written once on vectors of any length, compiled for each instruction set, and chosen when the library runs.
// The build itself assumes nothing beyond the compiler's baseline.
#pragma once

#include <cstring>

// A kernel and all that it calls must be inlined into the entry that names the instruction set, and its loops over
// registers unrolled. With a sanitizer's checks the result would take many minutes to compile, so there the same code
// runs as it is written, on the baseline's vectors.
#ifdef TESSOLV_SANITIZED
#define TESSOLV_INLINE inline
#define TESSOLV_INLINE_LAMBDA
#define TESSOLV_UNROLL
#else
#define TESSOLV_INLINE [[gnu::always_inline]] inline
#define TESSOLV_INLINE_LAMBDA __attribute__((always_inline))
#define TESSOLV_UNROLL _Pragma("GCC unroll 16")
#endif

// Before a loop whose iterations each touch their own entries of arrays that do not overlap: GCC may then use vector
// instructions without first testing, pair by pair, whether the arrays overlap. Clang's form of it is an order, which
// fails the build where the loop cannot be vectorized, so there the loop keeps its tests.
#if defined(__clang__)
#define TESSOLV_INDEPENDENT_ITERATIONS
#else
#define TESSOLV_INDEPENDENT_ITERATIONS _Pragma("GCC ivdep")
#endif

#if defined(__x86_64__) || defined(__i386__)
#define TESSOLV_X86 1
#define TESSOLV_TARGET(features) [[gnu::target(features)]]
#else
#define TESSOLV_X86 0
#define TESSOLV_TARGET(features)
#endif

namespace tessolv {

// The value is the length of a vector in bytes.
enum class Simd : int { baseline = 16, avx2 = 32, avx512 = 64 };

inline Simd best_simd() {
#if TESSOLV_X86
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
    return __builtin_cpu_supports("avx512f") ? Simd::avx512 : Simd::avx2;
#endif
  return Simd::baseline;
}

template <class Real, int bytes>
struct Lanes {
  typedef Real Vector __attribute__((vector_size(bytes)));
  static constexpr int count = bytes / static_cast<int>(sizeof(Real));

  // Vectors travel by reference: by value, their calling convention would depend on the instruction set.
  TESSOLV_INLINE static void load(Vector& v, const Real* from) { std::memcpy(&v, from, bytes); }
  TESSOLV_INLINE static void store(const Vector& v, Real* to) { std::memcpy(to, &v, bytes); }
};

// The entries of Kernel<bytes>::run, a TESSOLV_INLINE function of the given signature.
template <template <int> class Kernel, class Signature>
class SimdEntries;

template <template <int> class Kernel, class... Arguments>
class SimdEntries<Kernel, void(Arguments...)> {
 public:
  static auto of([[maybe_unused]] Simd simd) {
#ifdef TESSOLV_SANITIZED
    return baseline;
#else
    return simd == Simd::avx512 ? avx512 : simd == Simd::avx2 ? avx2 : baseline;
#endif
  }

 private:
  static void baseline(Arguments... arguments) { Kernel<16>::run(arguments...); }
  TESSOLV_TARGET("avx2,fma") static void avx2(Arguments... arguments) { Kernel<32>::run(arguments...); }
  TESSOLV_TARGET("avx512f,fma") static void avx512(Arguments... arguments) { Kernel<64>::run(arguments...); }
};

}  // namespace tessolv
