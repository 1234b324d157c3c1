#pragma once

#include "FastMath.h"

#include <limits>

// Small SSE helpers for the signal chain. Lanes 0 and 1 of a register hold the two channels of
// a pair; lanes 2 and 3 only come along.
namespace ChannelChain::detail
{
inline constexpr float dbPerOctave = 6.0205999f;   // 20 log10 (2): 20 log10 (x) = dbPerOctave log2 (x)
inline constexpr float octavesPerDb = 0.16609640f; // log2 (10) / 20: 10^(dB / 20) = 2^(dB octavesPerDb)
inline constexpr float twoLog2E = 2.8853900f;      // e^(2v) = 2^(v twoLog2E)
inline constexpr float infinity = std::numeric_limits<float>::infinity();

// The block is worked through in pieces of this many frames, so the scratch fits on the stack.
inline constexpr int chunkFrames = 128;

using FastMath::select;

inline __m128 splat (float v) noexcept { return _mm_set1_ps (v); }
inline __m128 zero() noexcept { return _mm_setzero_ps(); }
inline __m128 abs (__m128 v) noexcept { return _mm_andnot_ps (splat (-0.0f), v); }

inline __m128 lanes (float channel0, float channel1) noexcept { return _mm_setr_ps (channel0, channel1, channel0, channel1); }
inline __m128 loadPair (const float* p) noexcept { return _mm_loadl_pi (zero(), reinterpret_cast<const __m64*> (p)); }
inline void storePair (float* p, __m128 v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
inline float lane0 (__m128 v) noexcept { return _mm_cvtss_f32 (v); }
inline float lane1 (__m128 v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

// Clamps to lo..hi; NaN passes (max and min return their second operand when one is NaN).
inline __m128 clamp (__m128 v, __m128 lo, __m128 hi) noexcept { return _mm_min_ps (hi, _mm_max_ps (lo, v)); }

inline __m128 softClip (__m128 v) noexcept
{
    // tanh |v| = 1 - 2 / (e^2|v| + 1): no cancellation problem for the absolute error, and
    // e^2|v| at its largest gives exactly 1. The error is absolute (what holds: ChannelChain.h).
    const auto e = FastMath::exp2 (_mm_mul_ps (abs (v), splat (twoLog2E)));
    const auto t = _mm_sub_ps (splat (1.0f), _mm_div_ps (splat (2.0f), _mm_add_ps (e, splat (1.0f))));
    return _mm_or_ps (t, _mm_and_ps (v, splat (-0.0f)));
}

} // namespace ChannelChain::detail
