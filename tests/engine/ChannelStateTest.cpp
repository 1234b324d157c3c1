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
    struct Case { float ratio, floorMs; };
    const Case cases[] = { { 1.1f, 0.002f }, { 2.1f, 0.022f }, { 3.1f, 0.042f }, { 4.1f, 0.062f }, { 6.1f, 0.102f },
                           { 8.1f, 0.142f }, { 10.1f, 0.182f }, { 20.1f, 0.382f }, { 500.0f, 9.98f }, { 0.5f, 0.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (ChannelState::attackFloorMs (c.ratio), c.floorMs, 1e-5f) << c.ratio;
}

TEST (ChannelState, BallisticsUseTheFloorsAndMinimums)
{
    auto coeffFor = [] (float ms, float rate) { return std::exp (-1.0f / (ms * 0.001f * rate)); };

    struct Case { float ratio, attackMs, releaseMs, effectiveAttackMs, effectiveReleaseMs; };
    const Case cases[] = {
        { 6.1f, 5.618f, 254.0f, 5.618f, 254.0f },
        { 500.0f, 0.05f, 50.0f, 9.98f, 50.0f },   // VORLAK: any attack below 9.98 ms acts as 9.98
        { 500.0f, 20.0f, 50.0f, 20.0f, 50.0f },
        { 1.1f, 0.0f, 0.5f, 0.01f, 1.0f },        // absolute minimums
        { 20.1f, 0.05f, 3000.0f, 0.382f, 3000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        ChannelState s;
        s.sampleRate = 48000.0;
        s.ratio = c.ratio;
        s.attackMs = c.attackMs;
        s.releaseMs = c.releaseMs;
        s.updateBallistics();
        EXPECT_NEAR (s.attackCoeff, coeffFor (c.effectiveAttackMs, 48000.0f), 1e-6f);
        EXPECT_NEAR (s.releaseCoeff, coeffFor (c.effectiveReleaseMs, 48000.0f), 1e-7f);
    }
}

TEST (SideChainEq, SkipFlags)
{
    struct Case { float cutoff, boostCut; bool bypassed, flat; };
    const Case cases[] = {
        { 20.0f, 0.0f, true, true },
        { 20.01f, 0.009f, true, true },
        { 20.02f, -0.009f, false, true },
        { 100.0f, 0.01f, false, false },
        { 640.0f, -0.01f, false, false },
    };

    for (const auto& c : cases)
    {
        SideChainEq eq;
        eq.cutoffHz = c.cutoff;
        eq.boostCutDb = c.boostCut;
        eq.updateCoefficients();
        EXPECT_EQ (eq.highPassBypassed, c.bypassed) << c.cutoff;
        EXPECT_EQ (eq.peakFlat, c.flat) << c.boostCut;
        EXPECT_FALSE (eq.dirty);
    }
}

TEST (SideChainEq, QForBandwidth)
{
    EXPECT_NEAR (SideChainEq::qForBandwidth (1.8f), 0.7517784f, 1e-6f);
    EXPECT_NEAR (SideChainEq::qForBandwidth (0.1f), 14.42f, 0.01f);
    EXPECT_NEAR (SideChainEq::qForBandwidth (5.4f), 0.1576f, 1e-4f);
    EXPECT_NEAR (SideChainEq::qForBandwidth (0.01f), 28.85f, 0.01f) << "designed as 0.05 octave";
    EXPECT_EQ (SideChainEq::qForBandwidth (0.0f), SideChainEq::qForBandwidth (0.05f));
}

TEST (SideChainEq, DesignFrequenciesAreClamped)
{
    EXPECT_FLOAT_EQ (SideChainEq::designFrequencyLimitHz (44100.0), 19845.0f);
    EXPECT_FLOAT_EQ (SideChainEq::clampDesignFrequency (10.0f, 19845.0f), 20.0f);
    EXPECT_FLOAT_EQ (SideChainEq::clampDesignFrequency (12000.0f, 19845.0f), 12000.0f);
    EXPECT_FLOAT_EQ (SideChainEq::clampDesignFrequency (12000.0f, SideChainEq::designFrequencyLimitHz (22050.0)), 9922.5f);

    // The peak design at 12 kHz and 22.05 kHz is the one at the 0.45 limit.
    const auto clamped = SideChainEq::makePeakDesign (22050.0, 12000.0f, 6.0f, 1.8f);
    const auto atLimit = SideChainEq::makePeakDesign (22050.0, 9922.5f, 6.0f, 1.8f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (clamped->coefficients[i], atLimit->coefficients[i]);
}

TEST (SideChainEq, UpdateKeepsTheFiltersOwnCoefficientObjects)
{
    SideChainEq eq;
    auto* highPassObject = eq.highPass.coefficients.get();
    auto* peakObject = eq.peak.coefficients.get();

    eq.cutoffHz = 120.0f;
    eq.boostCutDb = 6.0f;
    eq.updateCoefficients();

    EXPECT_EQ (eq.highPass.coefficients.get(), highPassObject);
    EXPECT_EQ (eq.peak.coefficients.get(), peakObject);
    EXPECT_EQ (eq.highPass.coefficients->getFilterOrder(), 2u);

    const auto design = juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 120.0f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (eq.highPass.coefficients->coefficients[i], design->coefficients[i]);
}
