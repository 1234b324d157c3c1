#include "engine/ChannelState.h"
#include "engine/ClipState.h"
#include "engine/RatioTable.h"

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

// One attack step takes the reduction a part 1 - attackCoeff of the way to its target, and the
// feedback loop settles only while that part stays below 2/R. It is held within 1.75/R: by the
// floor in milliseconds alone at 32 kHz and above, to the bit, and below that by the floor in
// samples, which slows an attack no further than to that bound.
TEST (ChannelState, OneAttackStepStaysWithinWhatTheLoopCanFollow)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0,
                             88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    for (const auto rate : rates)
        for (const auto ratio : RatioTable::values)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, ratio " + juce::String (ratio));
            const auto bound = 1.75f / ratio;
            const auto slack = 1.2e-7f; // two units in the last place of a coefficient near 1
            int faster = 0, beyondBound = 0, slowedTooFar = 0, changedAt32kAndUp = 0, slowed = 0;

            // Every attack the knob can reach (0.05 to 40 ms in steps of 0.001 ms), and the
            // smallest a raw value gives.
            for (int step = -40; step <= 39'950; ++step)
            {
                const auto attackMs = step < 0 ? 0.0f : 0.05f + 0.001f * static_cast<float> (step);
                ChannelState s;
                s.sampleRate = rate;
                s.ratio = ratio;
                s.attackMs = attackMs;
                s.updateBallistics();

                // The coefficient of the floor in milliseconds alone.
                const auto ms = std::max (std::max (ChannelState::attackFloorMs (ratio), attackMs), 0.01f);
                const auto msOnly = std::exp (-1.0f / (ms * 0.001f * static_cast<float> (rate)));

                const auto part = 1.0f - s.attackCoeff;
                faster += s.attackCoeff < msOnly ? 1 : 0;
                beyondBound += part > bound + slack ? 1 : 0;

                if (s.attackCoeff != msOnly)
                {
                    ++slowed;
                    slowedTooFar += part < bound - slack ? 1 : 0;
                    changedAt32kAndUp += rate >= 32000.0 ? 1 : 0;
                }
            }

            EXPECT_EQ (faster, 0) << "attacks faster than asked for";
            EXPECT_EQ (beyondBound, 0) << "attack steps beyond 1.75/R";
            EXPECT_EQ (slowedTooFar, 0) << "attacks slowed further than the bound needs";
            EXPECT_EQ (changedAt32kAndUp, 0) << "coefficients changed at 32 kHz and above";

            if (rate <= 22050.0 && ratio >= 4.0f)
            {
                EXPECT_GT (slowed, 0) << "the floor in samples holds the fastest attacks back";
            }
        }
}
