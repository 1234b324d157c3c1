/*
 * Pins SideChainEq's coefficient design: when the high-pass and peak stages are skipped, how
 * bandwidth maps to Q, how design frequencies are clamped against the sample rate, and that
 * updateCoefficients writes into the filters' existing coefficient storage. The static factories
 * makeHighPassDesign and makePeakDesign are the reference, and designs done in place must match
 * them bit for bit. The last test checks that a redesign leaves the filter state alone, so a
 * coefficient update mid-stream changes only what follows.
 */
#include "engine/SideChainEq.h"

#include <gtest/gtest.h>

#include <bit>

TEST (SideChainEq, SkipFlags)
{
    struct Case
    {
        float cutoff, boostCut;
        bool bypassed, flat;
    };
    // The skip thresholds lie between the rows: a cutoff of 20.01 Hz still bypasses the high-pass
    // but 20.02 Hz does not, and a boost or cut of 0.009 dB counts as flat while 0.01 dB does not,
    // for either sign.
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
        // updateCoefficients clears the dirty flag it acts on.
        EXPECT_FALSE (eq.dirty);
    }
}

TEST (SideChainEq, QForBandwidth)
{
    // The expected values fit Q = sqrt(2^N) / (2^N - 1) for N octaves; e.g. 2^1.8 = 3.482 gives
    // 1.866 / 2.482 = 0.7518.
    EXPECT_NEAR (SideChainEq::qForBandwidth (1.8f), 0.7517784f, 1e-6f);
    EXPECT_NEAR (SideChainEq::qForBandwidth (0.1f), 14.42f, 0.01f);
    EXPECT_NEAR (SideChainEq::qForBandwidth (5.4f), 0.1576f, 1e-4f);
    // 0.01 octave gives the Q of 0.05 octave, and 0 gives the same, so narrower requests never
    // reach the formula's division by zero at N = 0.
    EXPECT_NEAR (SideChainEq::qForBandwidth (0.01f), 28.85f, 0.01f) << "designed as 0.05 octave";
    EXPECT_EQ (SideChainEq::qForBandwidth (0.0f), SideChainEq::qForBandwidth (0.05f));
}

TEST (SideChainEq, DesignFrequenciesAreClamped)
{
    // The limit is 0.45 of the sample rate: 0.45 × 44100 = 19845 Hz and 0.45 × 22050 = 9922.5 Hz,
    // with a floor of 20 Hz.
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
    // Raw pointers taken before the update, to check that the filters keep the same coefficient
    // objects afterwards.
    auto* highPassObject = eq.highPass.coefficients.get();
    auto* peakObject = eq.peak.coefficients.get();

    eq.cutoffHz = 120.0f;
    eq.boostCutDb = 6.0f;
    eq.updateCoefficients();

    EXPECT_EQ (eq.highPass.coefficients.get(), highPassObject);
    EXPECT_EQ (eq.peak.coefficients.get(), peakObject);
    // Five stored coefficients give order 2, the size makeHighPass produces, which the loop below
    // then compares entry by entry.
    EXPECT_EQ (eq.highPass.coefficients->getFilterOrder(), 2u);

    // The comparison holds only if a fresh SideChainEq designs at 44.1 kHz.
    const auto design = juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 120.0f);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (eq.highPass.coefficients->coefficients[i], design->coefficients[i]);
}

// The audio thread writes its designs into the filters' coefficient storage; the display makes
// new coefficient objects with JUCE's factories. Both must hold the same coefficients to the bit,
// whatever the design held before, and the storage must never move (a move is an allocation).
TEST (SideChainEq, InPlaceDesignsAreTheDisplaysDesignsToTheBit)
{
    struct HighPass
    {
        float cutoffHz;
    };
    struct Peak
    {
        float frequencyHz, boostCutDb, bandwidthOct;
    };

    // The rates put the 12 kHz peak on both sides of the 0.45 clamp; cutoffs straddle the 20 Hz
    // floor and the bypass threshold, and the peaks include flat and near-flat gains.
    const double rates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const HighPass highPasses[] = { { 10.0f }, { 20.0f }, { 20.02f }, { 87.3f }, { 640.0f } };
    const Peak peaks[] = {
        { 40.0f, -18.0f, 0.1f },
        { 650.0f, 0.0f, 1.8f },
        { 650.0f, 0.005f, 1.8f },
        { 1234.5f, 6.0f, 0.01f }, // designed as 0.05 octave
        { 3000.0f, -0.5f, 2.7f },
        { 12000.0f, 18.0f, 5.4f }, // clamped to 0.45 of the rate below 26667 Hz
    };

    // Comparing bit patterns rather than float values makes -0.0 differ from 0.0 and NaN equal
    // itself, so only identical storage passes.
    auto bitsOf = [] (const juce::Array<float>& values) {
        std::vector<juce::uint32> bits;
        for (auto v : values)
            bits.push_back (std::bit_cast<juce::uint32> (v));
        return bits;
    };

    // One EQ is reused across every combination, so each design overwrites whatever the previous
    // one left, including switches between bypassed or flat and active stages.
    SideChainEq eq;
    // Storage addresses are taken once; any reallocation during a redesign would change them.
    const auto* highPassStorage = eq.highPass.coefficients->coefficients.getRawDataPointer();
    const auto* peakStorage = eq.peak.coefficients->coefficients.getRawDataPointer();

    for (const auto rate : rates)
    {
        for (const auto& h : highPasses)
        {
            for (const auto& k : peaks)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz: high-pass " + juce::String (h.cutoffHz) + ", peak "
                              + juce::String (k.frequencyHz) + " / " + juce::String (k.boostCutDb) + " / "
                              + juce::String (k.bandwidthOct));
                eq.sampleRate = rate;
                eq.cutoffHz = h.cutoffHz;
                eq.frequencyHz = k.frequencyHz;
                eq.boostCutDb = k.boostCutDb;
                eq.bandwidthOct = k.bandwidthOct;
                eq.updateCoefficients();

                const auto highPassDesign = SideChainEq::makeHighPassDesign (rate, h.cutoffHz);
                const auto peakDesign = SideChainEq::makePeakDesign (rate, k.frequencyHz, k.boostCutDb, k.bandwidthOct);
                EXPECT_EQ (bitsOf (eq.highPass.coefficients->coefficients), bitsOf (highPassDesign->coefficients));
                EXPECT_EQ (bitsOf (eq.peak.coefficients->coefficients), bitsOf (peakDesign->coefficients));

                EXPECT_EQ (eq.highPass.coefficients->coefficients.getRawDataPointer(), highPassStorage);
                EXPECT_EQ (eq.peak.coefficients->coefficients.getRawDataPointer(), peakStorage);
            }
        }
    }
}

// A redesign changes what the filters do from the next sample on, not what they remember: fed the
// same impulse, a filter redesigned to the same values mid-response goes on exactly like one that
// was left alone.
TEST (SideChainEq, RedesignKeepsTheFilterMemory)
{
    // Both get identical settings and cleared state; only redesigned receives the second
    // updateCoefficients call.
    SideChainEq redesigned, untouched;
    for (auto* eq : { &redesigned, &untouched })
    {
        eq->cutoffHz = 120.0f;
        eq->boostCutDb = 9.0f;
        eq->frequencyHz = 2000.0f;
        eq->updateCoefficients();
        eq->highPass.reset();
        eq->peak.reset();
    }

    for (int n = 0; n < 64; ++n)
    {
        if (n == 5)
            redesigned.updateCoefficients();

        // A unit impulse at sample 0, so every later output comes only from the state the filters
        // hold.
        const auto x = n == 0 ? 1.0f : 0.0f;
        const auto a = redesigned.peak.processSample (redesigned.highPass.processSample (x));
        const auto b = untouched.peak.processSample (untouched.highPass.processSample (x));
        ASSERT_EQ (a, b) << "sample " << n;
        if (n > 5)
        {
            // Non-zero output after the redesign shows the filters were still ringing, so the
            // match is not just two silent outputs.
            ASSERT_NE (a, 0.0f) << "sample " << n;
        }
    }
}
