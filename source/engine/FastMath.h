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

// scale log2 (x) + offset for x > 0, with the scale folded into the polynomial so that it
// costs nothing on the way from x to the result. For every positive normal float log2 is within
// 2e-7 of max (1, |log2 x|). +infinity and NaN come back unchanged (for scale > 0 that is the
// limit); zero and denormals (which the audio thread flushes to zero anyway) count as 2^-127.
inline __m128 scaledLog2 (__m128 x, __m128 scale, __m128 offset) noexcept
{
    using namespace detail;

    // x = 2^e m with m in [2/3, 4/3): taking the bits of 2/3 off moves e into the exponent field.
    const auto bits = _mm_castps_si128 (x);
    const auto e = _mm_srai_epi32 (_mm_sub_epi32 (bits, _mm_set1_epi32 (0x3f2aaaab)), 23);
    const auto m = _mm_castsi128_ps (_mm_sub_epi32 (bits, _mm_slli_epi32 (e, 23)));
    const auto f = _mm_sub_ps (m, splat (1.0f));

    // log2 (1 + f) = f P (f) on [-1/3, 1/3], P of degree 7 fitted at the Chebyshev nodes.
    auto c = [scale] (float coefficient) { return _mm_mul_ps (splat (coefficient), scale); };
    const auto f2 = _mm_mul_ps (f, f);
    const auto f4 = _mm_mul_ps (f2, f2);
    const auto p01 = affine (c (1.44269481f), c (-0.721347312f), f);
    const auto p23 = affine (c (0.480964581f), c (-0.360733577f), f);
    const auto p45 = affine (c (0.285604463f), c (-0.237799677f), f);
    const auto p67 = affine (c (0.24672696f), c (-0.216992352f), f);
    const auto p = affine (affine (p01, p23, f2), affine (p45, p67, f2), f4);
    const auto result = affine (affine (offset, scale, _mm_cvtepi32_ps (e)), f, p);

    const auto special = _mm_cmpnlt_ps (x, splat (std::numeric_limits<float>::infinity())); // +inf or NaN
    return select (special, x, result);
}

inline __m128 log2 (__m128 x) noexcept
{
    return scaledLog2 (x, detail::splat (1.0f), _mm_setzero_ps());
}

// 2^x a, for x in [-126, 126] only: the caller keeps x there, or masks the result out. The
// relative error is at most 2e-7; 2^n a is exact, so the result is that of 2^x times a.
inline __m128 exp2Times (__m128 x, __m128 a) noexcept
{
    using namespace detail;

    // Adding 1.5 * 2^23 rounds x to the nearest integer n and leaves n in the low mantissa bits.
    const auto shifter = splat (12582912.0f);
    const auto t = _mm_add_ps (x, shifter);
    const auto n = _mm_sub_ps (t, shifter);
    const auto f = _mm_sub_ps (x, n); // exact, in [-0.5, 0.5]

    // 2^n a, from n's bits, (n + 127) << 23, while the polynomial is worked out.
    const auto biased = _mm_sub_epi32 (_mm_castps_si128 (t), _mm_set1_epi32 (0x4b400000 - 127));
    const auto scaled = _mm_mul_ps (a, _mm_castsi128_ps (_mm_slli_epi32 (biased, 23)));

    // 2^f = 1 + f Q (f) on [-0.5, 0.5], Q of degree 5 fitted at the Chebyshev nodes: exactly 1
    // at f = 0, and accurate relative to 2^f - 1 near it.
    const auto f2 = _mm_mul_ps (f, f);
    const auto f4 = _mm_mul_ps (f2, f2);
    const auto p01 = affine (splat (1.0f), splat (0.693147188f), f);
    const auto p23 = affine (splat (0.240226508f), splat (0.0555035711f), f);
    const auto p456 = affine (affine (splat (0.00961808256f), splat (0.00133908634f), f), splat (0.000154531629f), f2);
    const auto p = affine (affine (p01, p23, f2), p456, f4);

    return _mm_mul_ps (p, scaled);
}

// 2^x, within 2e-7 relative for x in [-126, 126]; beyond, x is taken as -126 or 126 (results
// below 2^-126 may come out as denormals or zero). NaN gives NaN.
inline __m128 exp2 (__m128 x) noexcept
{
    using namespace detail;

    // max (lo, x) and min (hi, x) return x when it is NaN, so NaN passes through.
    return exp2Times (_mm_min_ps (splat (126.0f), _mm_max_ps (splat (-126.0f), x)), splat (1.0f));
}

inline float log2 (float x) noexcept { return _mm_cvtss_f32 (log2 (_mm_set_ss (x))); }
inline float exp2 (float x) noexcept { return _mm_cvtss_f32 (exp2 (_mm_set_ss (x))); }
} // namespace FastMath
