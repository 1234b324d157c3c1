#include "engine/ChannelState.h"
#include "engine/ClipState.h"

#include <gtest/gtest.h>

TEST (ClipState, Defaults)
{
    ClipState clip;
    EXPECT_FLOAT_EQ (clip.ceiling, 0.94406086f);
    EXPECT_EQ (clip.clipGain, 1.0f);
    EXPECT_FALSE (clip.limitOn);
}

TEST (ChannelState, AttackFloorPerRatio)
{
    struct Case
    {
        float ratio, floorMs;
    };
    // clang-format off
    const Case cases[] = { { 1.1f, 0.002f }, { 2.1f, 0.022f }, { 3.1f, 0.042f }, { 4.1f, 0.062f }, { 6.1f, 0.102f },
                           { 8.1f, 0.142f }, { 10.1f, 0.182f }, { 20.1f, 0.382f }, { 500.0f, 9.98f }, { 0.5f, 0.0f } };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_NEAR (ChannelState::attackFloorMs (c.ratio), c.floorMs, 1e-5f) << c.ratio;
}

namespace
{
// Samples until a step of the reduction smoothing has gone 1 - 1/e of its way, by the chain's
// update rule (reduction = (reduction - target) * coeff + target). Kept in double precision so
// that only the coefficient's own rounding shows.
int samplesToSettle (float coeff, double from, double to)
{
    const auto goal = std::abs (to - from) * (1.0 - std::exp (-1.0));
    auto reduction = from;
    int n = 0;

    while (std::abs (reduction - from) < goal && n < 10'000'000)
    {
        reduction = (reduction - to) * coeff + to;
        ++n;
    }

    return n;
}
} // namespace

// One time constant after a step, the smoothing has gone 1 - 1/e (63.2 %) of its way: the first
// sample at or after the time constant is where that happens. The coefficients are floats, so a
// time constant of half a million samples is realised to within half a per cent.
TEST (ChannelState, StepSettlesToOneMinusOneOverEAfterOneTimeConstant)
{
    struct Case
    {
        float ratio, attackMs, releaseMs, effectiveAttackMs, effectiveReleaseMs;
    };
    const Case cases[] = {
        { 6.1f, 5.618f, 254.0f, 5.618f, 254.0f },
        { 500.0f, 0.05f, 50.0f, 9.98f, 50.0f }, // VORLAK: any attack below 9.98 ms acts as 9.98
        { 500.0f, 20.0f, 50.0f, 20.0f, 50.0f },
        { 1.1f, 0.0f, 0.5f, 0.01f, 1.0f }, // absolute minimums
        { 20.1f, 0.05f, 3000.0f, 0.382f, 3000.0f },
    };

    for (const auto rate : { 44100.0, 192000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, ratio " + juce::String (c.ratio));
            ChannelState s;
            s.sampleRate = rate;
            s.ratio = c.ratio;
            s.attackMs = c.attackMs;
            s.releaseMs = c.releaseMs;
            s.updateBallistics();

            auto expectSettlesAt = [] (int samples, double timeConstantMs, double rateHz) {
                const auto tau = timeConstantMs * 0.001 * rateHz;
                EXPECT_GE (samples, tau * 0.995) << "time constant " << tau << " samples";
                EXPECT_LT (samples, tau * 1.005 + 1.0) << "time constant " << tau << " samples";
            };

            // The reduction grows with the attack coefficient and falls with the release one.
            expectSettlesAt (samplesToSettle (s.attackCoeff, 0.0, 12.0), c.effectiveAttackMs, rate);
            expectSettlesAt (samplesToSettle (s.releaseCoeff, 12.0, 0.0), c.effectiveReleaseMs, rate);
        }
    }
}
