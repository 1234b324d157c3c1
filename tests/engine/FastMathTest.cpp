#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
constexpr auto infinity = std::numeric_limits<float>::infinity();

// Calls check for the floats whose bit patterns run from first to last in steps of stride. An odd
// stride that is not a power of two lands on every low-bit pattern of the mantissa in turn.
template <typename Check>
void forEachFloat (std::uint32_t first, std::uint32_t last, std::uint32_t stride, Check&& check)
{
    for (std::uint64_t bits = first; bits <= last; bits += stride)
        check (std::bit_cast<float> (static_cast<std::uint32_t> (bits)));
}

std::uint32_t bitsOf (float x) { return std::bit_cast<std::uint32_t> (x); }
} // namespace

TEST (FastMath, Log2OverEveryPositiveNormalFloat)
{
    // The polynomial's error depends on the mantissa alone; adding the exponent rounds at its
    // size. So: every mantissa at the exponents that matter most (the worst case lies just above
    // 2/3; near 1 the result itself is near 0), and the whole range in a fine sweep.
    auto worst = 0.0;
    auto worstAt = 0.0f;
    auto check = [&] (float x) {
        const auto exact = std::log2 (static_cast<double> (x));
        const auto error = std::abs (FastMath::log2 (x) - exact) / std::max (1.0, std::abs (exact));
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    };

    for (auto exponent : { -126, -1, 0, 127 })
    {
        const auto first = static_cast<std::uint32_t> (exponent + 127) << 23;
        forEachFloat (first, first + 0x7fffff, 1, check);
    }

    forEachFloat (bitsOf (std::numeric_limits<float>::min()), bitsOf (std::numeric_limits<float>::max()), 97, check);

    EXPECT_LE (worst, 2.0e-7) << "at " << worstAt;
}

TEST (FastMath, Log2SpecialValues)
{
    EXPECT_EQ (FastMath::log2 (infinity), infinity);
    EXPECT_TRUE (std::isnan (FastMath::log2 (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ (FastMath::log2 (1.0f), 0.0f);
    EXPECT_EQ (FastMath::log2 (0.5f), -1.0f);
    EXPECT_EQ (FastMath::log2 (1024.0f), 10.0f);

    // Zero and denormals: far below anything a level is taken of, never NaN or -infinity.
    for (auto x : { 0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-40f, std::nextafter (std::numeric_limits<float>::min(), 0.0f) })
    {
        SCOPED_TRACE (x);
        EXPECT_LE (FastMath::log2 (x), -125.0f);
        EXPECT_GE (FastMath::log2 (x), -128.0f);
    }
}

TEST (FastMath, ScaledLog2IsTheScaleTimesLog2PlusTheOffset)
{
    // The scale goes into the polynomial's coefficients: the result may round differently from
    // scale log2 (x) + offset, but only in the last places.
    struct Case
    {
        float scale, offset;
    };
    const Case cases[] = { { 1.0f, 0.0f }, { 6.0206f, 24.0f }, { 6.0206f / 24.0f, 1.5f }, { 6.0206f / 6.0f, 4.5f }, { 0.001f, -3.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.scale << " " << c.offset);
        const auto scale = _mm_set1_ps (c.scale), offset = _mm_set1_ps (c.offset);

        forEachFloat (bitsOf (1.0e-12f), bitsOf (1.0e12f), 4099, [&] (float x) {
            const auto actual = _mm_cvtss_f32 (FastMath::scaledLog2 (_mm_set_ss (x), scale, offset));
            const auto exact = c.scale * std::log2 (static_cast<double> (x)) + c.offset;
            ASSERT_NEAR (actual, exact, 4.0e-7 * (std::abs (c.scale * std::log2 (x)) + std::abs (c.offset) + c.scale)) << x;
        });

        EXPECT_EQ (_mm_cvtss_f32 (FastMath::scaledLog2 (_mm_set_ss (infinity), scale, offset)), infinity);
    }
}

TEST (FastMath, Exp2OverItsWholeRange)
{
    // The error depends on x - round (x), which the reduction finds exactly: every float in
    // [0.25, 0.5] (where the polynomial is worst), and all of [-126, 126] in a fine sweep.
    auto worst = 0.0;
    auto worstAt = 0.0f;
    auto check = [&] (float x) {
        const auto exact = std::exp2 (static_cast<double> (x));
        const auto error = std::abs (FastMath::exp2 (x) - exact) / exact;
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    };

    forEachFloat (bitsOf (0.25f), bitsOf (0.5f), 1, check);
    forEachFloat (bitsOf (-0.5f), bitsOf (-0.25f), 1, check);
    forEachFloat (0, bitsOf (126.0f), 61, check);
    forEachFloat (bitsOf (-0.0f), bitsOf (-126.0f), 61, check);

    EXPECT_LE (worst, 2.0e-7) << "at " << worstAt;
}

TEST (FastMath, Exp2SpecialValuesAndLimits)
{
    EXPECT_EQ (FastMath::exp2 (0.0f), 1.0f);
    EXPECT_EQ (FastMath::exp2 (-0.0f), 1.0f);
    EXPECT_EQ (FastMath::exp2 (10.0f), 1024.0f);
    EXPECT_EQ (FastMath::exp2 (-1.0f), 0.5f);
    EXPECT_TRUE (std::isnan (FastMath::exp2 (std::numeric_limits<float>::quiet_NaN())));

    // Beyond +-126 the argument is held there.
    EXPECT_EQ (FastMath::exp2 (126.0f), std::ldexp (1.0f, 126));
    EXPECT_EQ (FastMath::exp2 (1000.0f), std::ldexp (1.0f, 126));
    EXPECT_EQ (FastMath::exp2 (infinity), std::ldexp (1.0f, 126));
    EXPECT_EQ (FastMath::exp2 (-126.0f), std::ldexp (1.0f, -126));
    EXPECT_EQ (FastMath::exp2 (-infinity), std::ldexp (1.0f, -126));
}

TEST (FastMath, Exp2TimesIsExp2TimesTheFactor)
{
    // 2^n a is exact, so 2^x a comes out as exp2 (x) * a to the last bit while nothing underflows.
    const float xs[] = { 0.0f, -0.3f, -1.7f, -16.6f, 3.25f, 0.49f };
    const float as[] = { 1.0f, -0.75f, 1.0e-3f, 3.0f, -1.0e20f };

    for (auto x : xs)
        for (auto a : as)
            EXPECT_EQ (_mm_cvtss_f32 (FastMath::exp2Times (_mm_set_ss (x), _mm_set_ss (a))), FastMath::exp2 (x) * a) << x << " " << a;
}

TEST (FastMath, LanesAreIndependent)
{
    // A lane's result never depends on its neighbours: the one-lane versions give the same bits.
    const auto x = _mm_setr_ps (0.37f, 1.0e-30f, 5000.0f, 0.0f);
    alignas (16) float logs[4], exps[4];
    _mm_store_ps (logs, FastMath::log2 (x));
    _mm_store_ps (exps, FastMath::exp2 (_mm_sub_ps (_mm_setzero_ps(), FastMath::log2 (x))));

    alignas (16) float in[4];
    _mm_store_ps (in, x);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (logs[i], FastMath::log2 (in[i])) << i;
        EXPECT_EQ (exps[i], FastMath::exp2 (-FastMath::log2 (in[i]))) << i;
    }
}
