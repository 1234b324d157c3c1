#include "engine/ChainLanes.h"
#include "engine/ChannelChain.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using ChannelChain::detail::softClip;

std::uint32_t bitsOf (float x) { return std::bit_cast<std::uint32_t> (x); }

// What ChannelChain.h states about the soft clip.
constexpr float statedError = 1.75e-7f;
constexpr float statedStepBack = 1.8e-7f;
constexpr float smallestNonZeroInput = 8.940696e-8f;
constexpr float exactlyOneFrom = 9.0109138f;
constexpr float sweptUpTo = 64.0f;

// Every float in the optimised build. The unoptimised sanitizer build, there for memory and
// undefined behaviour and a hundred times slower, takes every 101st register of four.
#ifdef __OPTIMIZE__
constexpr std::uint32_t registerStride = 4;
#else
constexpr std::uint32_t registerStride = 4 * 101;
#endif

// The soft clip over a run of neighbouring non-negative floats, four to a register as the chain
// runs it, each also negated: the largest error (as errorOf gives it for a register), the largest
// step back from one float to the next, and the first float where a plain rule fails (odd, within
// +-1, 0 exactly below smallestNonZeroInput, exactly 1 from exactlyOneFrom on).
struct Sweep
{
    float worst = 0.0f, worstAt = 0.0f, worstBack = 0.0f, worstBackAt = 0.0f;
    float firstFailure = -1.0f;
    __m128 previous = _mm_setzero_ps();

    // From the float with bit pattern first (a multiple of 4) to last; stride 4 walks every float.
    template <typename ErrorOf>
    void run (std::uint32_t first, std::uint32_t last, std::uint32_t stride, ErrorOf&& errorOf)
    {
        const auto sign = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));
        const auto one = _mm_set1_ps (1.0f);

        for (std::uint64_t bits = first; bits <= last; bits += stride)
        {
            const auto x = _mm_castsi128_ps (_mm_add_epi32 (_mm_set1_epi32 (static_cast<int> (bits)), _mm_setr_epi32 (0, 1, 2, 3)));
            const auto h = softClip (x);
            const auto negated = softClip (_mm_xor_ps (x, sign));

            const auto odd = _mm_cmpeq_epi32 (_mm_castps_si128 (negated), _mm_castps_si128 (_mm_xor_ps (h, sign)));
            const auto zero = _mm_cmpeq_ps (h, _mm_setzero_ps());
            auto failed = _mm_andnot_ps (_mm_castsi128_ps (odd), _mm_castsi128_ps (_mm_set1_epi32 (-1)));
            failed = _mm_or_ps (failed, _mm_cmpgt_ps (h, one));
            failed = _mm_or_ps (failed, _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (h), 31)));
            failed = _mm_or_ps (failed, _mm_xor_ps (zero, _mm_cmplt_ps (x, _mm_set1_ps (smallestNonZeroInput))));
            failed = _mm_or_ps (failed, _mm_and_ps (_mm_cmpneq_ps (h, one), _mm_cmpge_ps (x, _mm_set1_ps (exactlyOneFrom))));

            if (_mm_movemask_ps (failed) != 0 && firstFailure < 0.0f)
                firstFailure = firstLane (x, failed);

            // [previous, h0, h1, h2] - h: each float's step back from its neighbour below.
            const auto before = _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (h), 4)), previous);
            const auto back = _mm_sub_ps (before, h);
            // Registers taken apart are not neighbours: no step from one to the next.
            previous = stride == 4 ? _mm_shuffle_ps (h, h, _MM_SHUFFLE (3, 3, 3, 3)) : _mm_set1_ps (-std::numeric_limits<float>::infinity());
            if (_mm_movemask_ps (_mm_cmpgt_ps (back, _mm_set1_ps (worstBack))) != 0)
                worstBackAt = largest (x, back, worstBack);

            const auto error = errorOf (x, h);
            if (_mm_movemask_ps (_mm_cmpgt_ps (error, _mm_set1_ps (worst))) != 0)
                worstAt = largest (x, error, worst);
        }
    }

private:
    static float firstLane (__m128 x, __m128 mask)
    {
        alignas (16) float v[4];
        _mm_store_ps (v, x);
        return v[__builtin_ctz (static_cast<unsigned> (_mm_movemask_ps (mask)))];
    }

    // Raises largestSoFar to the largest lane of values and returns that lane's x.
    static float largest (__m128 x, __m128 values, float& largestSoFar)
    {
        alignas (16) float v[4], e[4];
        _mm_store_ps (v, x);
        _mm_store_ps (e, values);
        auto at = 0.0f;
        for (int i = 0; i < 4; ++i)
            if (e[i] > largestSoFar)
            {
                largestSoFar = e[i];
                at = v[i];
            }
        return at;
    }
};

__m128 absolute (__m128 v) { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
} // namespace

TEST (SoftClip, EveryFloatAgainstTanh)
{
    // Every float up to 64, four neighbours to a register as the chain runs them, against
    // double-precision tanh; negative ones through oddness. Below 2^-10 tanh v lies within v^3 / 3
    // of v, and from 9.1 on within 2.5e-8 of 1, so std::tanh is needed only in between.
    const auto belowTanhAbove = static_cast<float> (1.0 - std::tanh (9.1));
    const auto smallEnd = bitsOf (0x1p-10f), largeStart = (bitsOf (9.1f) + 3) & ~3u;

    auto nearZero = [] (__m128 x, __m128 h) {
        const auto cubeThird = _mm_mul_ps (_mm_mul_ps (x, _mm_mul_ps (x, x)), _mm_set1_ps (1.0f / 3.0f));
        return _mm_add_ps (absolute (_mm_sub_ps (h, x)), cubeThird);
    };
    auto between = [] (__m128 x, __m128 h) {
        alignas (16) float v[4], r[4], e[4];
        _mm_store_ps (v, x);
        _mm_store_ps (r, h);
        for (int i = 0; i < 4; ++i)
            e[i] = static_cast<float> (std::abs (r[i] - std::tanh (static_cast<double> (v[i]))));
        return _mm_load_ps (e);
    };
    auto nearOne = [&] (__m128, __m128 h) { return _mm_add_ps (_mm_sub_ps (_mm_set1_ps (1.0f), h), _mm_set1_ps (belowTanhAbove)); };

    Sweep sweep;
    sweep.run (0, smallEnd - 4, registerStride, nearZero);
    sweep.run (smallEnd, largeStart - 4, registerStride, between);
    sweep.run (largeStart, bitsOf (sweptUpTo) - 4, registerStride, nearOne);

    EXPECT_LE (sweep.worst, statedError) << "at " << sweep.worstAt;
    EXPECT_LE (sweep.worstBack, statedStepBack) << "at " << sweep.worstBackAt;
    EXPECT_LT (sweep.firstFailure, 0.0f) << "not odd, beyond +-1, or 0 or 1 where it should not be, first at " << sweep.firstFailure;

    // Beyond 64 exp2's argument is held at 126 (from |v| = 43.7 on), so every input gives
    // the same 1: a sample of them shows it, up to the largest float and infinity.
    Sweep beyond;
    beyond.run (bitsOf (sweptUpTo), bitsOf (std::numeric_limits<float>::max()) - 3, 4 * 9973, nearOne);
    EXPECT_LT (beyond.firstFailure, 0.0f) << beyond.firstFailure;
    EXPECT_LE (beyond.worst, statedError) << "at " << beyond.worstAt;
    EXPECT_EQ (ChannelChain::softClip (std::numeric_limits<float>::max()), 1.0f);
    EXPECT_EQ (ChannelChain::softClip (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (ChannelChain::softClip (-std::numeric_limits<float>::infinity()), -1.0f);
}

TEST (SoftClip, ZeroAndNaN)
{
    EXPECT_EQ (bitsOf (ChannelChain::softClip (0.0f)), bitsOf (0.0f));
    EXPECT_EQ (bitsOf (ChannelChain::softClip (-0.0f)), bitsOf (-0.0f));
    EXPECT_TRUE (std::isnan (ChannelChain::softClip (std::numeric_limits<float>::quiet_NaN())));
}
