#include "engine/ColourCurve.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// The colour polynomial as it always was.
float plainCurve (float amount, float y)
{
    return y + (0.15f * amount) * (y * y) - (0.08f * amount) * (y * y * y);
}

const float amounts[] = { 0.00011f, 0.05f, 0.3f, 0.5f, 0.77f, 1.0f };
} // namespace

TEST (ColourCurve, TurningPointsAreWhereTheCubicTurns)
{
    for (auto amount : amounts)
    {
        SCOPED_TRACE (amount);
        const ColourCurve curve (amount);
        auto slope = [&] (double y) { return 1.0 + 0.3 * amount * y - 0.24 * amount * y * y; };

        EXPECT_LT (curve.lowest, 0.0f);
        EXPECT_GT (curve.highest, 0.0f);
        EXPECT_NEAR (slope (curve.lowest), 0.0, 1.0e-5 * std::abs (curve.lowest));
        EXPECT_NEAR (slope (curve.highest), 0.0, 1.0e-5 * curve.highest);
    }

    // At full colour: negative peaks from -1.51 (+3.6 dBFS) on, positive ones from 2.76.
    const ColourCurve full (1.0f);
    EXPECT_NEAR (full.lowest, -1.5098f, 1.0e-4f);
    EXPECT_NEAR (full.highest, 2.7598f, 1.0e-4f);
}

TEST (ColourCurve, NeverFoldsBack)
{
    // Far past both turning points the curve keeps its extreme values, so it never decreases.
    // Within them it is the float polynomial, whose rounding near the flat extremes can step
    // back by an ulp or two: that much is allowed.
    for (auto amount : amounts)
    {
        SCOPED_TRACE (amount);
        const ColourCurve curve (amount);
        auto previous = curve (-1.0e6f);

        for (auto y = -60.0f; y <= 60.0f; y += 0.00037f)
        {
            const auto s = curve (y);
            ASSERT_GE (s, previous - 3.0f * std::numeric_limits<float>::epsilon() * std::abs (previous)) << y;
            previous = s;
        }

        EXPECT_GE (curve (1.0e6f), previous);
        EXPECT_EQ (curve (-1.0e30f), curve (curve.lowest));
        EXPECT_EQ (curve (1.0e30f), curve (curve.highest));
        EXPECT_EQ (curve (-std::numeric_limits<float>::infinity()), curve (curve.lowest));
        EXPECT_EQ (curve (std::numeric_limits<float>::infinity()), curve (curve.highest));
    }
}

TEST (ColourCurve, UnchangedBetweenTheTurningPoints)
{
    for (auto amount : amounts)
    {
        SCOPED_TRACE (amount);
        const ColourCurve curve (amount);

        for (auto y = curve.lowest; y <= curve.highest; y = std::nextafter (y + 0.0001f, 100.0f))
            ASSERT_EQ (curve (y), plainCurve (amount, y)) << y;

        EXPECT_EQ (curve (curve.lowest), plainCurve (amount, curve.lowest));
        EXPECT_EQ (curve (curve.highest), plainCurve (amount, curve.highest));
    }
}

TEST (ColourCurve, WithoutColourOrAtNaN)
{
    // No cube term: the curve never turns, so nothing is held.
    const ColourCurve none (0.0f);
    for (auto y : { -1.0e10f, -3.0f, 0.0f, 0.25f, 7.0f, 1.0e10f })
        EXPECT_EQ (none (y), y);

    // A NaN passes, as it did through the plain polynomial (the chain's recovery relies on it).
    EXPECT_TRUE (std::isnan (ColourCurve (1.0f) (std::numeric_limits<float>::quiet_NaN())));
}

TEST (ColourCurve, FourLanesGiveTheOneSampleResults)
{
    // The chain runs the curve four samples at a time, the tests above through the first lane
    // only: every lane must give the one-sample result, whatever its neighbours hold.
    const ColourCurve curve (0.77f);
    const float ys[] = { -1.0e30f, -3.0f, curve.lowest, -0.5f, -0.0f, 0.0f, 1.0e-20f, 0.3f, 1.0f, 2.5f, curve.highest, 4.0f,
                         1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.125f };
    const auto shape = curve.lanes();

    for (size_t first = 0; first + 4 <= std::size (ys); ++first)
    {
        alignas (16) float out[4];
        _mm_store_ps (out, shape (_mm_loadu_ps (ys + first)));

        for (size_t lane = 0; lane < 4; ++lane)
            EXPECT_EQ (std::bit_cast<std::uint32_t> (out[lane]), std::bit_cast<std::uint32_t> (curve (ys[first + lane])))
                << ys[first + lane] << " in lane " << lane;
    }

    alignas (16) float out[4];
    _mm_store_ps (out, shape (_mm_setr_ps (0.5f, std::numeric_limits<float>::quiet_NaN(), -7.0f, 0.5f)));
    EXPECT_TRUE (std::isnan (out[1]));
    EXPECT_EQ (out[0], curve (0.5f));
    EXPECT_EQ (out[2], curve (-7.0f));
    EXPECT_EQ (out[3], curve (0.5f));
}
