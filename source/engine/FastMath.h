#pragma once

#include <emmintrin.h> // SSE2: always there on x86-64

#include <limits>

// log2 and exp2 for the signal chain, four lanes at a time: the float's exponent bits plus a
// short polynomial on the mantissa, with no table and no branch, so that they inline into the
// chain's sample loop and keep its dependency chain short. The one-lane versions run the very
// same instructions, so a lane's result never depends on its neighbours.
namespace FastMath
{
namespace detail
{
inline __m128 splat (float v) noexcept { return _mm_set1_ps (v); }

// a + b x, the building block of Estrin's scheme (shorter chains than Horner's).
inline __m128 affine (__m128 a, __m128 b, __m128 x) noexcept { return _mm_add_ps (a, _mm_mul_ps (b, x)); }
} // namespace detail

// Selects a where mask is set, else b.
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// log2 (x) for x > 0. For every positive normal float the error is at most 2e-7 of
// max (1, |log2 x|). +infinity and NaN come back unchanged; zero and denormals (which the
// audio thread flushes to zero anyway) give a value below -125.
inline __m128 log2 (__m128 x) noexcept
{
    using namespace detail;

    // x = 2^e m with m in [2/3, 4/3): taking the bits of 2/3 off moves e into the exponent field.
    const auto bits = _mm_castps_si128 (x);
    const auto e = _mm_srai_epi32 (_mm_sub_epi32 (bits, _mm_set1_epi32 (0x3f2aaaab)), 23);
    const auto m = _mm_castsi128_ps (_mm_sub_epi32 (bits, _mm_slli_epi32 (e, 23)));
    const auto f = _mm_sub_ps (m, splat (1.0f));

    // log2 (1 + f) = f P (f) on [-1/3, 1/3], P of degree 7 fitted at the Chebyshev nodes.
    const auto f2 = _mm_mul_ps (f, f);
    const auto f4 = _mm_mul_ps (f2, f2);
    const auto p01 = affine (splat (1.44269481f), splat (-0.721347312f), f);
    const auto p23 = affine (splat (0.480964581f), splat (-0.360733577f), f);
    const auto p45 = affine (splat (0.285604463f), splat (-0.237799677f), f);
    const auto p67 = affine (splat (0.24672696f), splat (-0.216992352f), f);
    const auto p = affine (affine (p01, p23, f2), affine (p45, p67, f2), f4);
    const auto result = affine (_mm_cvtepi32_ps (e), f, p);

    const auto special = _mm_cmpnlt_ps (x, splat (std::numeric_limits<float>::infinity())); // +inf or NaN
    return select (special, x, result);
}

// 2^x. For x in [-126, 126] the relative error is at most 2e-7; beyond, x is taken as -126 or
// 126 (results below 2^-126 may come out as denormals or zero). NaN gives NaN.
inline __m128 exp2 (__m128 x) noexcept
{
    using namespace detail;

    // max (lo, x) and min (hi, x) return x when it is NaN, so NaN passes through.
    x = _mm_min_ps (splat (126.0f), _mm_max_ps (splat (-126.0f), x));

    // Adding 1.5 * 2^23 rounds x to the nearest integer n and leaves n in the low mantissa bits.
    const auto shifter = splat (12582912.0f);
    const auto t = _mm_add_ps (x, shifter);
    const auto n = _mm_sub_ps (t, shifter);
    const auto f = _mm_sub_ps (x, n); // exact, in [-0.5, 0.5]

    // 2^f = 1 + f Q (f) on [-0.5, 0.5], Q of degree 5 fitted at the Chebyshev nodes: exactly 1
    // at f = 0, and accurate relative to 2^f - 1 near it.
    const auto f2 = _mm_mul_ps (f, f);
    const auto f4 = _mm_mul_ps (f2, f2);
    const auto p01 = affine (splat (1.0f), splat (0.693147188f), f);
    const auto p23 = affine (splat (0.240226508f), splat (0.0555035711f), f);
    const auto p456 = affine (affine (splat (0.00961808256f), splat (0.00133908634f), f), splat (0.000154531629f), f2);
    const auto p = affine (affine (p01, p23, f2), p456, f4);

    // 2^n from n's bits: (n + 127) << 23.
    const auto biased = _mm_sub_epi32 (_mm_castps_si128 (t), _mm_set1_epi32 (0x4b400000 - 127));
    return _mm_mul_ps (p, _mm_castsi128_ps (_mm_slli_epi32 (biased, 23)));
}

inline float log2 (float x) noexcept { return _mm_cvtss_f32 (log2 (_mm_set_ss (x))); }
inline float exp2 (float x) noexcept { return _mm_cvtss_f32 (exp2 (_mm_set_ss (x))); }
} // namespace FastMath
