#include "SignalChainReference.h"

#include "engine/ChannelChain.h"

#include <array>
#include <cfenv>
#include <cstring>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using SignalChainReference::Settings;
namespace ref = SignalChainReference;

namespace
{
std::unique_ptr<TamskAudioProcessor> makeProcessor (const Settings& settings, double rate = 48000.0, int channels = 2)
{
    auto p = std::make_unique<TamskAudioProcessor>();

    if (channels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        p->setBusesLayout (mono);
    }

    ref::apply (*p, settings);
    p->prepareToPlay (rate, 512);
    return p;
}

// Runs numSamples of the signal through p in blocks of blockSize and returns the whole output.
juce::AudioBuffer<float> run (TamskAudioProcessor& p, const ref::Signal& signal, int numSamples, int blockSize,
                              int channels = 2, int firstSample = 0)
{
    juce::AudioBuffer<float> all (channels, numSamples);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - start);
        block.setSize (channels, n, false, false, true);
        ref::fill (block, signal, firstSample + start);
        p.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            all.copyFrom (ch, start, block, ch, 0, n);
    }

    return all;
}

juce::AudioBuffer<float> bufferOf (std::initializer_list<std::initializer_list<float>> channels)
{
    juce::AudioBuffer<float> b (static_cast<int> (channels.size()), static_cast<int> (channels.begin()->size()));
    int ch = 0;
    for (const auto& samples : channels)
    {
        int i = 0;
        for (auto s : samples)
            b.setSample (ch, i++, s);
        ++ch;
    }
    return b;
}

void process (TamskAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

using ParameterTestHelpers::setRaw;

float dbToGain (double db) { return static_cast<float> (std::pow (10.0, db / 20.0)); }
} // namespace

TEST (SignalChain, DcInputSettlesAtTheStaticReduction)
{
    Settings s;
    s.inputDrive = 0.0f;
    s.ratioIndex = 3.0f; // 4.1:1
    s.output = 0.0f;
    auto p = makeProcessor (s);

    const auto out = run (*p, ref::constant (1.0f), 96000, 512);

    // A reduction of (R - 1) times the output's overshoot: 24 (R - 1) / R once settled.
    EXPECT_NEAR (p->gainReductionDb.load(), 18.146f, 1e-3f);
    EXPECT_NEAR (p->channelStates[0].reductionDb, 24.0f * 3.1f / 4.1f, 1e-4f);

    // The gain-reduced signal lies 5.854 dB above the -24 dB threshold.
    EXPECT_NEAR (out.getSample (0, 95999), dbToGain (-24.0 + 5.854), 1e-4f);
    EXPECT_NEAR (out.getSample (1, 95999), dbToGain (-24.0 + 5.854), 1e-4f);
    EXPECT_NEAR (p->outputLevelDb.load(), -24.0f + 5.854f, 1e-3f);
}

TEST (SignalChain, KneeTargets)
{
    // The second sample of a block [x, 0] after preparation is the first one the detector hears:
    // its level is that of x (g is still 1), and the reduction moves from 0 by one attack step.
    struct Case
    {
        bool soft;
        float overDb;
        float expectedTarget;
    };
    const float r1 = 4.1f - 1.0f;
    const Case cases[] = {
        { false, 3.0f, r1 * 3.0f }, // over = k/2: both rules give (R - 1) k/2
        { false, 2.999f, r1 * std::pow (5.999f / 6.0f, 2.0f) * 3.0f },
        { false, -3.0f, 0.0f }, // over = -k/2: the quadratic gives 0
        { false, -2.9f, r1 * std::pow (0.1f / 6.0f, 2.0f) * 3.0f },
        { false, 0.0f, r1 * 0.25f * 3.0f },
        { false, 6.0f, r1 * 6.0f },
        { false, -10.0f, 0.0f },
        { true, 12.0f, r1 * 12.0f },
        { true, 11.99f, r1 * std::pow (23.99f / 24.0f, 2.0f) * 12.0f },
        { true, -12.0f, 0.0f },
        { true, -6.0f, r1 * 0.0625f * 12.0f },
        { true, 0.0f, r1 * 0.25f * 12.0f },
        { true, 20.0f, r1 * 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.soft ? "soft " : "hard ") << c.overDb);
        Settings s;
        s.inputDrive = 0.0f;
        s.ratioIndex = 3.0f;
        s.attack = 1.0f;
        s.softKnee = c.soft;
        auto p = makeProcessor (s);

        const auto x = static_cast<float> (std::pow (10.0, (c.overDb - 24.0) / 20.0) - 1e-8);
        auto buffer = bufferOf ({ { x, 0.0f } });
        process (*p, buffer);

        const auto& cs = p->channelStates[0];
        const auto target = cs.reductionDb / (1.0f - cs.attackCoeff);
        EXPECT_NEAR (target, c.expectedTarget, 2e-4f * (1.0f + c.expectedTarget));
        EXPECT_EQ (cs.kneeWidthDb, c.soft ? 24.0f : 6.0f);
    }
}

TEST (SignalChain, RatioChoiceAndAttackFloor)
{
    struct Case
    {
        float rawRatio, attackMs, ratio, effectiveAttackMs;
    };
    const Case cases[] = {
        { 8.0f, 0.05f, 500.0f, 9.98f }, // VORLAK: nothing attacks faster than 9.98 ms
        { 8.0f, 9.0f, 500.0f, 9.98f },
        { 8.0f, 20.0f, 500.0f, 20.0f },
        { 12.0f, 0.05f, 500.0f, 9.98f }, // clamped to the last choice
        { -3.0f, 0.05f, 1.1f, 0.05f },   // clamped to the first choice
        { 3.5f, 0.05f, 6.1f, 0.102f },   // halves round away from zero
        { 7.0f, 0.2f, 20.1f, 0.382f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rawRatio << " " << c.attackMs);
        Settings s;
        s.ratioIndex = c.rawRatio;
        s.attack = c.attackMs;
        auto p = makeProcessor (s, 48000.0);
        run (*p, ref::sine (48000.0, 100.0, 0.5f), 64, 64);

        for (const auto& cs : p->channelStates)
        {
            EXPECT_EQ (cs.ratio, c.ratio);
            EXPECT_FLOAT_EQ (cs.attackCoeff, std::exp (-1.0f / (c.effectiveAttackMs * 0.001f * 48000.0f)));
        }
    }
}

TEST (SignalChain, ColourStageIsSkippedAtItsThreshold)
{
    // A raw colour whose amount is exactly the threshold.
    auto atThreshold = 0.01f;
    for (int i = 0; i < 64 && atThreshold * 0.01f != 0.0001f; ++i)
        atThreshold = std::nextafter (atThreshold, atThreshold * 0.01f < 0.0001f ? 1.0f : 0.0f);
    ASSERT_EQ (atThreshold * 0.01f, 0.0001f);

    Settings coloured;
    coloured.colour = 50.0f;
    Settings plain;
    auto p = makeProcessor (coloured);
    auto twin = makeProcessor (plain); // the colour stage is after the detector tap: same compression
    auto oracle = makeProcessor (coloured);
    const auto signal = ref::bursts (48000.0, 0.8f);

    auto step = [&] (int firstSample, int numSamples) {
        juce::AudioBuffer<float> a (2, numSamples), b (2, numSamples), c (2, numSamples);
        ref::fill (a, signal, firstSample);
        b.makeCopyOf (a);
        c.makeCopyOf (a);
        process (*p, a);
        process (*twin, b);
        ref::processBlock (*oracle, c);
        return std::array<juce::AudioBuffer<float>, 3> { a, b, c };
    };

    step (0, 4800);
    const auto& cs = p->channelStates[0];
    const auto keptIn = cs.dcPrevIn;
    const auto keptOut = cs.dcPrevOut;
    ASSERT_NE (keptIn, 0.0f);
    ASSERT_NE (keptOut, 0.0f);

    setRaw (*p, ParamIDs::colour, atThreshold);
    setRaw (*oracle, ParamIDs::colour, atThreshold);
    const auto skipped = step (4800, 4800);
    EXPECT_EQ (cs.colourAmount, 0.0001f);
    EXPECT_EQ (cs.dcPrevIn, keptIn);
    EXPECT_EQ (cs.dcPrevOut, keptOut);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            ASSERT_EQ (skipped[0].getSample (ch, i), skipped[1].getSample (ch, i)) << ch << " " << i;

    // Just above the threshold the stage runs again and resumes from the kept values.
    setRaw (*p, ParamIDs::colour, std::nextafter (atThreshold, 1.0f));
    setRaw (*oracle, ParamIDs::colour, std::nextafter (atThreshold, 1.0f));
    const auto resumed = step (9600, 4800);
    EXPECT_NE (cs.dcPrevIn, keptIn);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (resumed[0].getSample (ch, i), resumed[2].getSample (ch, i), 1e-5f) << ch << " " << i;
}

TEST (SignalChain, ClipStageBounds)
{
    struct Case
    {
        bool limit;
        float clipDrive;
    };
    const Case cases[] = { { true, 0.0f }, { true, 6.0f }, { true, 24.0f }, { false, 0.0f }, { false, 6.0f }, { false, 24.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.limit ? "limit " : "soft ") << c.clipDrive);
        Settings s;
        s.clipStageOn = true;
        s.limit = c.limit;
        s.clipDrive = c.clipDrive;
        s.output = 18.0f;
        s.colour = 60.0f;
        auto p = makeProcessor (s);

        const auto out = run (*p, ref::bursts (48000.0, 3.0f), 24000, 480);
        const auto& ks = p->clipStates[0];
        const auto bound = (c.limit ? ks.ceiling : 1.0f) / ks.clipGain;

        EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), bound);
        EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.9f * bound) << "the signal did reach the stage";
    }
}

TEST (SignalChain, ClipMeterJumpsAndDecays)
{
    // The first sample after preparation passes the compressor at unity gain, so y = x here.
    struct Case
    {
        bool limit;
        float x;
        float jump;
    };
    const ClipState fresh;
    const Case cases[] = {
        { false, 0.5f, (0.5f - std::tanh (0.5f)) * 2.5f },
        { false, 2.0f, 1.0f },
        { true, 1.0f, (1.0f - fresh.ceiling) * 2.5f },
        { true, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << (c.limit ? "limit " : "soft ") << c.x);
        Settings s;
        s.inputDrive = 0.0f;
        s.output = 0.0f;
        s.clipStageOn = true;
        s.limit = c.limit;
        auto p = makeProcessor (s);

        juce::AudioBuffer<float> buffer (2, 100);
        buffer.clear();
        buffer.setSample (0, 0, c.x);
        process (*p, buffer);

        EXPECT_NEAR (p->clipStates[0].clipMeter, c.jump * std::pow (0.995f, 99.0f), 1e-6f);
        EXPECT_NEAR (p->clipAmount.load(), c.jump * std::pow (0.995f, 99.0f), 1e-6f);
        EXPECT_EQ (p->clipStates[1].clipMeter, 0.0f);

        // With the stage off the reading is 0 while the record still holds its meter.
        setRaw (*p, ParamIDs::clipStageOn, 0.0f);
        const auto held = p->clipStates[0].clipMeter;
        buffer.clear();
        process (*p, buffer);
        EXPECT_EQ (p->clipAmount.load(), 0.0f);
        EXPECT_EQ (p->clipStates[0].clipMeter, held);
    }
}

TEST (SignalChain, PowerOffPassesAudioUntouchedAndClearsState)
{
    Settings s;
    s.colour = 40.0f;
    s.clipStageOn = true;
    s.scCutoff = 120.0f;
    s.scBoostCut = 6.0f;
    auto p = makeProcessor (s);
    run (*p, ref::bursts (48000.0, 1.5f), 4800, 480);
    ASSERT_GT (p->gainReductionDb.load(), 0.0f);

    setRaw (*p, ParamIDs::power, 0.0f);
    juce::AudioBuffer<float> in (2, 480);
    ref::fill (in, ref::bursts (48000.0, 1.5f), 4800);
    in.setSample (1, 7, 1.25f);
    juce::AudioBuffer<float> out;
    out.makeCopyOf (in);
    process (*p, out);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ (out.getSample (ch, i), in.getSample (ch, i)) << ch << " " << i;

    EXPECT_EQ (p->gainReductionDb.load(), 0.0f);
    EXPECT_EQ (p->clipAmount.load(), 0.0f);
    EXPECT_FLOAT_EQ (p->inputLevelDb.load(), juce::Decibels::gainToDecibels (1.25f));
    EXPECT_FLOAT_EQ (p->outputLevelDb.load(), juce::Decibels::gainToDecibels (1.25f));
    EXPECT_TRUE (p->inputClipped.load());
    EXPECT_TRUE (p->outputClipped.load());

    for (size_t i = 0; i < 2; ++i)
        EXPECT_THAT (std::apply ([] (auto... value) { return std::array { value... }; },
                                 ChannelChain::runningValues (p->channelStates[i], p->clipStates[i])),
                     ::testing::Each (0.0f));

    // Power back on starts from zero state: same output as a freshly prepared processor.
    setRaw (*p, ParamIDs::power, 1.0f);
    auto fresh = makeProcessor (s);
    const auto resumed = run (*p, ref::bursts (48000.0, 1.5f), 960, 480, 2, 5280);
    const auto expected = run (*fresh, ref::bursts (48000.0, 1.5f), 960, 480, 2, 5280);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 960; ++i)
            ASSERT_EQ (resumed.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
}

TEST (SignalChain, ChannelsWithoutARecordPassUnchangedButAreMetered)
{
    Settings s;
    s.inputDrive = 12.0f;
    s.output = -20.0f;
    auto p = makeProcessor (s);
    ASSERT_EQ (p->channelStates.size(), 2u);

    juce::AudioBuffer<float> buffer (3, 256);
    ref::fill (buffer, ref::sine (48000.0, 440.0, 0.5f), 0);
    buffer.applyGain (2, 0, 256, 3.0f);
    juce::AudioBuffer<float> in;
    in.makeCopyOf (buffer);
    process (*p, buffer);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (2, i), in.getSample (2, i)) << i;

    EXPECT_NE (buffer.getSample (0, 100), in.getSample (0, 100)) << "the first two channels are processed";
    EXPECT_FLOAT_EQ (p->inputLevelDb.load(), juce::Decibels::gainToDecibels (in.getMagnitude (2, 0, 256)));
    EXPECT_FLOAT_EQ (p->outputLevelDb.load(), juce::Decibels::gainToDecibels (in.getMagnitude (2, 0, 256)));
    EXPECT_TRUE (p->inputClipped.load());
    EXPECT_TRUE (p->outputClipped.load());
}

TEST (SignalChain, EmptyBlockAppliesSettingsButLeavesDesignsForLater)
{
    auto p = makeProcessor ({});
    run (*p, ref::bursts (48000.0, 1.0f), 480, 480);
    const auto reduction = p->channelStates[0].reductionDb;
    ASSERT_GT (reduction, 0.0f);

    setRaw (*p, ParamIDs::attack, 20.0f);
    setRaw (*p, ParamIDs::scCutoff, 200.0f);
    juce::AudioBuffer<float> empty (2, 0);
    process (*p, empty);

    const auto& cs = p->channelStates[0];
    EXPECT_EQ (cs.attackMs, 20.0f);
    EXPECT_FLOAT_EQ (cs.attackCoeff, std::exp (-1.0f / (20.0f * 0.001f * 48000.0f)));
    EXPECT_EQ (cs.sideChainEq.cutoffHz, 200.0f);
    EXPECT_TRUE (cs.sideChainEq.dirty);
    EXPECT_TRUE (cs.sideChainEq.highPassBypassed) << "not designed yet";
    EXPECT_EQ (cs.reductionDb, reduction);
    EXPECT_EQ (p->inputLevelDb.load(), -60.0f);
    EXPECT_EQ (p->outputLevelDb.load(), -60.0f);
    EXPECT_FALSE (p->inputClipped.load());
    EXPECT_EQ (p->gainReductionDb.load(), std::max (reduction, p->channelStates[1].reductionDb));

    run (*p, ref::bursts (48000.0, 1.0f), 1, 1);
    EXPECT_FALSE (cs.sideChainEq.dirty);
    EXPECT_FALSE (cs.sideChainEq.highPassBypassed);
}

TEST (SignalChain, LevelMeterReadings)
{
    struct Case
    {
        float peak;
        float levelDb;
        bool clipped;
    };
    const Case cases[] = {
        { 0.0f, -60.0f, false },
        { 0.0001f, -60.0f, false }, // -80 dBFS: floored
        { 0.001f, -60.0f, false },
        { 0.5f, -6.0206f, false },
        { -0.99999f, -0.0000869f, false },
        { 1.0f, 0.0f, true },
        { -2.0f, 6.0206f, true },
    };

    auto p = makeProcessor ({});
    setRaw (*p, ParamIDs::power, 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.peak);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        buffer.setSample (1, 30, c.peak);
        buffer.setSample (0, 10, c.peak * 0.5f);
        process (*p, buffer);
        EXPECT_NEAR (p->inputLevelDb.load(), c.levelDb, 1e-4f);
        EXPECT_NEAR (p->outputLevelDb.load(), c.levelDb, 1e-4f);
        EXPECT_EQ (p->inputClipped.load(), c.clipped);
        EXPECT_EQ (p->outputClipped.load(), c.clipped);
    }

    // A buffer flagged as clear reads as silence.
    juce::AudioBuffer<float> cleared (2, 64);
    cleared.clear();
    process (*p, cleared);
    EXPECT_EQ (p->inputLevelDb.load(), -60.0f);
}

TEST (SignalChain, ReductionAndClipReadingsTakeTheLargestChannelAtBlockEnd)
{
    Settings s;
    s.clipStageOn = true;
    s.clipDrive = 12.0f;
    auto p = makeProcessor (s);

    // Left loud, right quiet, then a quiet tail: the readings are end-of-block values.
    run (
        *p, [] (int n, int ch) { return (ch == 0 && n < 400 ? 0.9f : 0.05f) * std::sin (0.05f * static_cast<float> (n)); },
        480, 480);
    const auto& cs = p->channelStates;
    const auto& ks = p->clipStates;
    EXPECT_GT (cs[0].reductionDb, cs[1].reductionDb);
    EXPECT_EQ (p->gainReductionDb.load(), std::max (cs[0].reductionDb, cs[1].reductionDb));
    EXPECT_GT (ks[0].clipMeter, ks[1].clipMeter);
    EXPECT_EQ (p->clipAmount.load(), std::max (ks[0].clipMeter, ks[1].clipMeter));
    EXPECT_GT (p->clipAmount.load(), 0.0f);
}

namespace
{
struct ReferenceCase
{
    const char* name;
    Settings settings;
    int channels = 2;
};

Settings with (std::function<void (Settings&)> change)
{
    Settings s;
    change (s);
    return s;
}

std::vector<ReferenceCase> referenceCases()
{
    std::vector<ReferenceCase> cases {
        { "defaults", {} },
        { "every stage", with ([] (Settings& s) {
              s.scCutoff = 150.0f; s.scBoostCut = 9.0f; s.scFrequency = 2500.0f; s.scBandwidth = 0.7f;
              s.colour = 50.0f; s.clipStageOn = true; s.softKnee = true; s.clipDrive = 6.0f; }) },
        { "limiter", with ([] (Settings& s) { s.clipStageOn = true; s.limit = true; s.output = 12.0f; s.clipDrive = 3.0f; }) },
        { "full colour, light ratio", with ([] (Settings& s) { s.colour = 100.0f; s.inputDrive = 6.0f; s.ratioIndex = 0.0f; }) },
        { "extreme gains", with ([] (Settings& s) { s.inputDrive = 36.0f; s.output = -36.0f; s.ratioIndex = 1.0f; s.softKnee = true; }) },
        { "quiet drive", with ([] (Settings& s) { s.inputDrive = -36.0f; s.output = 36.0f; s.colour = 5.0f; }) },
        { "fastest times", with ([] (Settings& s) { s.attack = 0.05f; s.release = 50.0f; s.clipStageOn = true; s.clipDrive = 24.0f; }) },
        { "cut at the top, narrow", with ([] (Settings& s) {
              s.scCutoff = 640.0f; s.scBoostCut = -18.0f; s.scFrequency = 12000.0f; s.scBandwidth = 0.1f; }) },
        { "wide boost, mono", with ([] (Settings& s) { s.scBoostCut = 18.0f; s.scFrequency = 40.0f; s.scBandwidth = 5.4f; }), 1 },
    };

    // Every ratio, alternating knees and stages.
    for (int r = 0; r < 9; ++r)
        cases.push_back ({ "ratio", with ([r] (Settings& s) {
                              s.ratioIndex = static_cast<float> (r);
                              s.softKnee = r % 2 == 1;
                              s.colour = static_cast<float> (r * 11);
                              s.clipStageOn = r % 3 != 0;
                              s.limit = r % 3 == 2;
                              s.scCutoff = r % 2 == 0 ? 20.0f : 80.0f;
                              s.scBoostCut = static_cast<float> (r - 4) * 3.0f; }) });

    return cases;
}

// Beyond full scale the figure is relative: a float carries about 7 significant digits.
::testing::AssertionResult closeToReference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected,
                                             float tolerance)
{
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (ch, i), e = expected.getSample (ch, i);
            if (! (std::abs (a - e) <= tolerance * std::max (1.0f, std::abs (e))))
                return ::testing::AssertionFailure() << "channel " << ch << " sample " << i << ": " << a << " vs " << e;
        }

    return ::testing::AssertionSuccess();
}

// How far block sizes may move the output without detector filters, at 0 dB output gain (the
// output gain scales the difference with the signal), wherever the reduction settles (see
// BlockSizesAgreeWithinTheStatedBound); README.md states the same figures. Full colour adds to it.
constexpr float blockSizeBound = 3e-6f;
constexpr float blockSizeBoundWithColour = 1e-5f;

// The clip meter either jumps to a new value or decays by 0.5 %: when the two are nearly equal, a
// difference in the last bit can pick the other rule for that sample.
float clipMeterTolerance (float meter)
{
    return 1e-5f + 0.0051f * meter;
}

// The plain smoothing step, (r - t) c + t, rounds at the size of its target t, which at high
// ratios is thousands of dB: at a target of 15000 dB its result is only good to about 1e-3 dB.
// The chain's reduction is held to the plain one within 1e-4 dB plus two units in the last place
// of the target the plain step used, worked out from the step itself.
float reductionTolerance (float before, float after, const ChannelState& cs)
{
    const auto c = after > before ? cs.attackCoeff : cs.releaseCoeff;
    const auto target = (after - c * before) / (1.0f - c);
    return 1e-4f + 2.4e-7f * std::abs (target);
}

// Copies what the chain carries from sample to sample. The detector filters need no copy: they
// see the same detector samples in both processors, so their states stay equal.
void copyRunningState (const TamskAudioProcessor& from, TamskAudioProcessor& to)
{
    for (size_t i = 0; i < from.channelStates.size(); ++i)
        ChannelChain::runningValues (to.channelStates[i], to.clipStates[i]) = ChannelChain::runningValues (from.channelStates[i], from.clipStates[i]);
}
} // namespace

TEST (SignalChain, EverySampleMatchesTheReferenceArithmetic)
{
    // Sample by sample from the same running state, so the comparison sees the arithmetic of one
    // step and not the drift of two free-running feedback loops.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    auto worst = 0.0f;

    for (const auto& c : referenceCases())
        for (auto rate : rates)
        {
            SCOPED_TRACE (testing::Message() << c.name << " " << c.settings.ratioIndex << " at " << rate);
            auto p = makeProcessor (c.settings, rate, c.channels);
            auto oracle = makeProcessor (c.settings, rate, c.channels);
            const ref::Signal signals[] = { ref::bursts (rate, 1.2f), ref::sine (rate, 3000.0, 0.3f), ref::sine (rate, 70.0, 1.0f) };
            int n = 0;

            for (const auto& signal : signals)
                for (int i = 0; i < 1500; ++i, ++n)
                {
                    juce::AudioBuffer<float> actual (c.channels, 1), expected (c.channels, 1);
                    ref::fill (expected, signal, n);
                    actual.makeCopyOf (expected);
                    copyRunningState (*oracle, *p);
                    const auto before = oracle->channelStates[0].reductionDb;
                    process (*p, actual);
                    ref::processBlock (*oracle, expected);
                    const auto& plain = oracle->channelStates[0];

                    for (int ch = 0; ch < c.channels; ++ch)
                        worst = std::max (worst, std::abs (actual.getSample (ch, 0) - expected.getSample (ch, 0))
                                                     / std::max (1.0f, std::abs (expected.getSample (ch, 0))));

                    ASSERT_TRUE (closeToReference (actual, expected, 1e-5f)) << "sample " << n;
                    const auto tolerance = reductionTolerance (before, plain.reductionDb, plain);
                    ASSERT_NEAR (p->channelStates[0].reductionDb, plain.reductionDb, tolerance) << "sample " << n;
                    ASSERT_NEAR (p->gainReductionDb.load(), oracle->gainReductionDb.load(), tolerance) << "sample " << n;
                    for (size_t ch = 0; ch < p->clipStates.size(); ++ch)
                        ASSERT_NEAR (p->clipStates[ch].clipMeter, oracle->clipStates[ch].clipMeter,
                                     clipMeterTolerance (oracle->clipStates[ch].clipMeter))
                            << "sample " << n;
                    ASSERT_NEAR (p->clipAmount.load(), oracle->clipAmount.load(), clipMeterTolerance (oracle->clipAmount.load()));
                }
        }

    RecordProperty ("worstDifference", (testing::Message() << worst).GetString());
}

TEST (SignalChain, ShortBlocksMatchTheReferenceArithmetic)
{
    // Blocks of a few samples from the same running state: inside a block the chain takes its
    // detector filters' outputs from its own copy of their state, and without filters the
    // detector's level from the input's, so these paths are held to the plain chain too. The
    // filters themselves are not copied; they only drift apart by the rounding of the outputs.
    // The bound is twice the single step's: at 500:1 the plain chain's own rounding of the
    // reduction (see reductionTolerance) reaches the next samples' gain as 1e-5 of full scale.
    // Over longer blocks the two feedback loops drift further apart (see the test below).
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 3, 16 };

    for (const auto& c : referenceCases())
        for (auto rate : rates)
            for (auto blockSize : blockSizes)
            {
                SCOPED_TRACE (testing::Message() << c.name << " " << c.settings.ratioIndex << " at " << rate << " in blocks of "
                                                 << blockSize);
                auto p = makeProcessor (c.settings, rate, c.channels);
                auto oracle = makeProcessor (c.settings, rate, c.channels);
                const ref::Signal signals[] = { ref::bursts (rate, 1.2f), ref::sine (rate, 3000.0, 0.3f), ref::sine (rate, 70.0, 1.0f) };
                int n = 0;

                for (const auto& signal : signals)
                    for (int i = 0; i < 1500; i += blockSize, n += blockSize)
                    {
                        juce::AudioBuffer<float> actual (c.channels, blockSize), expected (c.channels, blockSize);
                        ref::fill (expected, signal, n);
                        actual.makeCopyOf (expected);
                        copyRunningState (*oracle, *p);
                        process (*p, actual);
                        ref::processBlock (*oracle, expected);

                        ASSERT_TRUE (closeToReference (actual, expected, 2e-5f)) << "block at " << n;
                    }
            }
}

TEST (SignalChain, LimiterScalesDownFromAPreviousSampleAboveTheCeiling)
{
    // The limiter scales a sample down when it and the previous one average above the ceiling.
    // Its own output never gets there, so this only happens from a previous sample set from
    // outside; the chain still follows the rule as written.
    Settings s;
    s.clipStageOn = true;
    s.limit = true;
    s.output = 12.0f;

    for (auto previous : { 3.0f, -3.0f, 0.99f })
    {
        SCOPED_TRACE (previous);
        auto p = makeProcessor (s);
        auto oracle = makeProcessor (s);

        for (auto* processor : { p.get(), oracle.get() })
            for (auto& ks : processor->clipStates)
                ks.previousSample = previous;

        juce::AudioBuffer<float> actual (2, 6), expected (2, 6);
        ref::fill (expected, ref::sine (48000.0, 4000.0, 0.9f), 0);
        actual.makeCopyOf (expected);
        process (*p, actual);
        ref::processBlock (*oracle, expected);

        // Channel 1's first sample hits the ceiling; averaged with the previous one it is scaled down.
        EXPECT_TRUE (closeToReference (actual, expected, 1e-6f));
        EXPECT_LT (std::abs (actual.getSample (1, 0)), p->clipStates[1].ceiling - 1e-3f);
    }
}

TEST (SignalChain, FollowsTheReferenceChainOverTime)
{
    // Running free, rounding differences travel round the feedback loop and through the detector
    // filters without dying away: at high ratios with a boosted detector two correct chains whose
    // arithmetic differs in the last bit drift apart by up to about 1e-4 within a second. The
    // bound here (-60 dBFS) is for that drift; the step itself is held to 1e-5 above.
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const int blockSizes[] = { 512, 37, 1024, 1 };
    int caseNumber = 0;

    for (const auto& c : referenceCases())
        for (auto rate : rates)
        {
            SCOPED_TRACE (testing::Message() << c.name << " " << c.settings.ratioIndex << " at " << rate);
            auto p = makeProcessor (c.settings, rate, c.channels);
            auto oracle = makeProcessor (c.settings, rate, c.channels);
            const auto blockSize = blockSizes[caseNumber++ % 4];

            const ref::Signal signals[] = { ref::bursts (rate, 1.2f), ref::sine (rate, 3000.0, 0.3f), ref::constant (0.7f),
                                            ref::sine (rate, 70.0, 1.0f) };
            const auto length = static_cast<int> (rate * 0.125);
            int start = 0;

            for (const auto& signal : signals)
            {
                juce::AudioBuffer<float> expected (c.channels, length);
                ref::fill (expected, signal, start);
                for (int b = 0; b < length; b += blockSize)
                {
                    juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), c.channels, b, std::min (blockSize, length - b));
                    ref::processBlock (*oracle, view);
                }

                const auto actual = run (*p, signal, length, blockSize, c.channels, start);
                EXPECT_TRUE (closeToReference (actual, expected, 1e-3f)) << "signal starting at " << start;
                EXPECT_NEAR (p->gainReductionDb.load(), oracle->gainReductionDb.load(), 1e-2f);
                EXPECT_NEAR (p->clipAmount.load(), oracle->clipAmount.load(), 1e-3f + clipMeterTolerance (oracle->clipAmount.load()));
                EXPECT_NEAR (p->outputLevelDb.load(), oracle->outputLevelDb.load(), 1e-2f);
                start += length;
            }

            // A change of the side chain and the times mid-stream.
            auto changed = c.settings;
            changed.scCutoff = 300.0f;
            changed.scBoostCut = -6.0f;
            changed.attack = 30.0f;
            changed.ratioIndex = 8.0f - changed.ratioIndex;
            ref::apply (*p, changed);
            ref::apply (*oracle, changed);
            juce::AudioBuffer<float> expected (c.channels, length);
            ref::fill (expected, signals[0], start);
            ref::processBlock (*oracle, expected);
            EXPECT_TRUE (closeToReference (run (*p, signals[0], length, length, c.channels, start), expected, 1e-3f));
        }
}

TEST (SignalChain, RecoversFromNonFiniteInput)
{
    // A lone NaN where nothing keeps it (no detector filter, no colour stage) leaves the running
    // state as a silent sample would; anything that poisons the state resets the channel.
    struct Case
    {
        const char* what;
        float bad;
        int where;
        bool poisonsPlainChain;
    };
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        { "NaN mid-block", nan, 200, false },
        { "infinity mid-block", inf, 200, true }, // an infinite detector level makes the reduction NaN
        { "-infinity first", -inf, 0, true },
        { "infinity last", inf, 479, true },
        { "NaN last", nan, 479, true }, // the detector sample for the next block
    };

    struct Setup
    {
        const char* what;
        Settings settings;
        bool keepsNaN;
    };
    const Setup setups[] = {
        { "every stage", with ([] (Settings& s) {
              s.scCutoff = 150.0f; s.scBoostCut = 9.0f; s.colour = 50.0f; s.clipStageOn = true; s.softKnee = true; }), true },
        { "high-pass only", with ([] (Settings& s) { s.scCutoff = 150.0f; }), true },
        { "colour only", with ([] (Settings& s) { s.colour = 20.0f; }), true },
        { "limiter", with ([] (Settings& s) { s.clipStageOn = true; s.limit = true; }), false },
        { "plain", {}, false },
    };

    const auto signal = ref::bursts (48000.0, 1.0f);

    for (const auto& setup : setups)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << ", " << setup.what);
            auto p = makeProcessor (setup.settings);
            run (*p, signal, 4800, 480);

            juce::AudioBuffer<float> poisoned (2, 480);
            ref::fill (poisoned, signal, 4800);
            poisoned.setSample (0, c.where, c.bad);
            process (*p, poisoned);

            for (size_t i = 0; i < 2; ++i)
                EXPECT_TRUE (ChannelChain::runningStateIsFinite (p->channelStates[i], p->clipStates[i]));

            // What the channel should do next: start afresh, or carry on as if the sample had been silent.
            auto twin = makeProcessor (setup.settings);
            if (! (c.poisonsPlainChain || setup.keepsNaN))
            {
                run (*twin, signal, 4800, 480);
                ref::fill (poisoned, signal, 4800);
                poisoned.setSample (0, c.where, 0.0f);
                process (*twin, poisoned);
            }

            const auto after = run (*p, signal, 2400, 480, 2, 5280);
            const auto expected = run (*twin, signal, 2400, 480, 2, 5280);

            for (int i = 0; i < 2400; ++i)
                ASSERT_EQ (after.getSample (0, i), expected.getSample (0, i)) << i;

            EXPECT_GT (p->gainReductionDb.load(), 0.0f);
            EXPECT_TRUE (std::isfinite (p->outputLevelDb.load()));
        }
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's switch for moving local arrays to frames of its own, away from the thread's stack
// (detect_stack_use_after_return): every instrumented function reads it on entry.
extern "C" int __asan_option_detect_stack_use_after_return;
#endif

namespace
{
// Fills the stack below the caller with quiet NaNs, so that scratch memory a function called next
// reads before writing it holds NaN.
[[gnu::noinline]] void poisonStack()
{
    volatile float junk[16384];
    for (auto& v : junk)
        v = std::numeric_limits<float>::quiet_NaN();
}

// For a scope, keeps the local arrays of the functions called on the thread's own stack, where
// poisonStack reaches them. With the sanitizer's detect_stack_use_after_return on (as the asan
// test preset runs) they would live in separate frames whose contents the poisoning never touches.
class ScratchOnTheThreadStack
{
public:
#if defined(__SANITIZE_ADDRESS__)
    ScratchOnTheThreadStack() { __asan_option_detect_stack_use_after_return = 0; }
    ~ScratchOnTheThreadStack() { __asan_option_detect_stack_use_after_return = previous; }

private:
    const int previous = __asan_option_detect_stack_use_after_return;
#else
    ScratchOnTheThreadStack() {}
#endif

    JUCE_DECLARE_NON_COPYABLE (ScratchOnTheThreadStack)
};
} // namespace

TEST (SignalChain, OddPiecesComputeNothingFromScratchTheyDidNotWrite)
{
    // Without detector filters the gains are worked out two frames at a time, so in a piece of an
    // odd number of frames the last register is half padding. Whatever is worked out there must
    // come from values the chain wrote: stale NaN in it raises the invalid-operation flag (a host
    // that unmasks that exception would trap). Pieces are at most 128 frames; past that the
    // padding holds the previous piece's values. The Release run is the one that guards every row:
    // in the Debug build with the sanitizers, other calls overwrite some rows' poisoned stack
    // before the chain reaches it (there the 3, 7 and 127 frame pairs catch nothing).
    for (auto numSamples : { 1, 3, 7, 65, 127 })
        for (auto pair : { false, true })
        {
            SCOPED_TRACE (testing::Message() << numSamples << (pair ? " frames, a pair" : " frames, one channel"));
            std::array<ChannelState, 2> states;
            std::array<ClipState, 2> clips;
            for (auto& cs : states)
            {
                cs.updateBallistics();
                cs.sideChainEq.updateCoefficients();
                ASSERT_TRUE (cs.sideChainEq.highPassBypassed && cs.sideChainEq.peakFlat);
            }

            juce::AudioBuffer<float> buffer (2, numSamples);
            ref::fill (buffer, ref::sine (48000.0, 1000.0, 0.5f), 0);

            const ScratchOnTheThreadStack onTheStack;
            poisonStack();
            std::feclearexcept (FE_ALL_EXCEPT);
            if (pair)
                ChannelChain::processPair (states[0], clips[0], false, buffer.getWritePointer (0),
                                           states[1], clips[1], false, buffer.getWritePointer (1), numSamples);
            else
                ChannelChain::process (states[0], clips[0], false, buffer.getWritePointer (0), numSamples);
            const auto invalid = std::fetestexcept (FE_INVALID) != 0;

            EXPECT_FALSE (invalid);
            EXPECT_TRUE (ChannelChain::runningStateIsFinite (states[0], clips[0]));
        }
}

TEST (SignalChain, BlockSizeAndChannelPairingLeaveTheResultUnchanged)
{
    // Channels run as a pair or one at a time give the same bits. So do big and small blocks with
    // the detector filters on. Without them the first sample of a block takes its detector level
    // from the stored detector sample and the others from the input's level less the reduction,
    // which round differently: there big and small blocks agree within the stated bound.
    struct Case
    {
        const char* name;
        Settings settings;
        float blockTolerance;
    };
    const Case cases[] = {
        { "every stage", with ([] (Settings& s) {
              s.scCutoff = 150.0f; s.scBoostCut = 9.0f; s.colour = 50.0f; s.clipStageOn = true; s.softKnee = true; }), 0.0f },
        { "high-pass alone", with ([] (Settings& s) { s.scCutoff = 150.0f; s.colour = 50.0f; }), 0.0f },
        { "peak alone", with ([] (Settings& s) { s.scBoostCut = -9.0f; s.clipStageOn = true; }), 0.0f },
        { "defaults", {}, blockSizeBound },
        { "limiter, colour", with ([] (Settings& s) { s.clipStageOn = true; s.limit = true; s.output = 12.0f; s.colour = 30.0f; }),
          blockSizeBoundWithColour },
    };
    const auto signal = ref::bursts (48000.0, 1.2f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto whole = makeProcessor (c.settings);
        auto pieces = makeProcessor (c.settings);
        auto paired = makeProcessor (c.settings);
        const auto big = run (*whole, signal, 9600, 4800);
        const auto small = run (*pieces, signal, 9600, 7);
        const auto pairedIn512 = run (*paired, signal, 9600, 512);

        // The same signal through two mono processors, one channel each.
        auto left = makeProcessor (c.settings, 48000.0, 1);
        auto right = makeProcessor (c.settings, 48000.0, 1);
        const auto leftAlone = run (
            *left, [&] (int n, int) { return signal (n, 0); }, 9600, 512, 1);
        const auto rightAlone = run (
            *right, [&] (int n, int) { return signal (n, 1); }, 9600, 512, 1);

        for (int i = 0; i < 9600; ++i)
        {
            ASSERT_EQ (pairedIn512.getSample (0, i), leftAlone.getSample (0, i)) << i;
            ASSERT_EQ (pairedIn512.getSample (1, i), rightAlone.getSample (0, i)) << i;
        }

        if (c.blockTolerance == 0.0f)
        {
            for (int i = 0; i < 9600; ++i)
            {
                ASSERT_EQ (big.getSample (0, i), small.getSample (0, i)) << i;
                ASSERT_EQ (big.getSample (1, i), small.getSample (1, i)) << i;
                ASSERT_EQ (big.getSample (0, i), pairedIn512.getSample (0, i)) << i;
            }
        }
        else
        {
            EXPECT_TRUE (closeToReference (small, big, c.blockTolerance));
            EXPECT_TRUE (closeToReference (pairedIn512, big, c.blockTolerance));
        }
    }
}

TEST (SignalChain, BlockSizesAgreeWithinTheStatedBound)
{
    // Without detector filters blocks of different sizes round differently (see above). The
    // difference stays small wherever the reduction settles: where one attack step takes it less
    // than 1.75/R of the way to its target. The attack floor in milliseconds keeps every setting
    // there at 32 kHz and above; below, the floor in samples holds the fastest attacks at that
    // bound. Full colour carries the differences of loud passages along for the DC blocker's time
    // constant, so with it they grow with the sample rate. The first rows are the worst cases a
    // sweep found over 8 to 384 kHz, every ratio, drives of -36 to +36 dB, attack and release
    // times across their ranges, both knees and blocks of 1 to 20,000 samples, each run long
    // enough to reach its worst sample; then settings where a floor holds the attack back: each
    // of them settles only because it does.
    struct Case
    {
        std::string name;
        double rate;
        int length;
        Settings settings;
        float bound;
    };
    auto loud = [] (int ratioIndex, auto change) {
        return with ([=] (Settings& s) {
            s.inputDrive = 36.0f;
            s.output = 0.0f;
            s.ratioIndex = static_cast<float> (ratioIndex);
            change (s);
        });
    };
    auto same = [] (Settings&) {};
    auto attack = [] (float ms) { return [=] (Settings& s) { s.attack = ms; }; };
    std::vector<Case> cases {
        { "16 kHz, 3.1:1, 0.05 ms attack, 50 ms release, soft knee", 16000.0, 16000,
          loud (2, [] (Settings& s) { s.attack = 0.05f; s.release = 50.0f; s.softKnee = true; }), blockSizeBound },
        { "8 kHz, 3.1:1, 0.05 ms attack, soft knee", 8000.0, 16000,
          loud (2, [] (Settings& s) { s.attack = 0.05f; s.softKnee = true; }), blockSizeBound },
        { "8 kHz, 2.1:1, 0.1 ms attack", 8000.0, 8000, loud (1, attack (0.1f)), blockSizeBound },
        { "16 kHz, 2.1:1, 0.05 ms attack, soft knee", 16000.0, 12000,
          loud (1, [] (Settings& s) { s.attack = 0.05f; s.release = 50.0f; s.softKnee = true; }), blockSizeBound },
        { "11.025 kHz, 500:1", 11025.0, 20000, loud (8, same), blockSizeBound },
        { "96 kHz, 3.1:1", 96000.0, 30000, loud (2, same), blockSizeBound },
        { "384 kHz, 3.1:1, soft knee", 384000.0, 100000, loud (2, [] (Settings& s) { s.softKnee = true; }), blockSizeBound },
        { "352.8 kHz, 3.1:1, full colour", 352800.0, 4000, loud (2, [] (Settings& s) { s.colour = 100.0f; }),
          blockSizeBoundWithColour },
        { "384 kHz, 2.1:1, full colour", 384000.0, 100000, loud (1, [] (Settings& s) { s.colour = 100.0f; }),
          blockSizeBoundWithColour },

        // The floor in milliseconds holds these back (to 0.142 and 0.382 ms). Without either floor
        // each runs away, and the first three already with this one halved. (No 500:1 setting ran
        // away without it, so none is here.)
        { "44.1 kHz, 8.1:1, 0.05 ms attack", 44100.0, 22050, loud (5, attack (0.05f)), blockSizeBound },
        { "48 kHz, 8.1:1, 0.05 ms attack", 48000.0, 24000, loud (5, attack (0.05f)), blockSizeBound },
        { "44.1 kHz, 20.1:1, 0.15 ms attack", 44100.0, 22050, loud (7, attack (0.15f)), blockSizeBound },
        { "48 kHz, 20.1:1, 0.1 ms attack", 48000.0, 24000, loud (7, attack (0.1f)), blockSizeBound },
    };

    // The floor in samples holds these back: the fastest attack at the higher ratios below 32 kHz.
    for (auto rate : { 8000.0, 16000.0, 22050.0 })
        for (auto ratioIndex : { 3, 5, 7 })
            cases.push_back ({ (juce::String (rate / 1000.0) + " kHz, " + RatioTable::choiceNames[ratioIndex] + ", 0.05 ms attack").toStdString(),
                               rate, static_cast<int> (rate * 2.0), loud (ratioIndex, attack (0.05f)), blockSizeBound });

    auto worst = 0.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto signal = ref::bursts (c.rate, 1.0f);
        auto p = makeProcessor (c.settings, c.rate);
        const auto whole = run (*p, signal, c.length, c.length);

        for (auto blockSize : { 1, 3, 7, 64, 127, 512 })
        {
            SCOPED_TRACE (testing::Message() << "blocks of " << blockSize);
            p = makeProcessor (c.settings, c.rate);
            const auto blocks = run (*p, signal, c.length, blockSize);
            EXPECT_TRUE (closeToReference (blocks, whole, c.bound));

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.length; ++i)
                    worst = std::max (worst, std::abs (blocks.getSample (ch, i) - whole.getSample (ch, i))
                                                 / std::max (1.0f, std::abs (whole.getSample (ch, i))));
        }
    }

    RecordProperty ("worstDifference", (testing::Message() << worst).GetString());
}

TEST (SignalChain, ASteadySineSettlesAtEveryRate)
{
    // Once the reduction has found its level, a steady sine comes out the same period after
    // period, from the chain and from the plain version alike: the feedback loop settles. Below
    // 32 kHz the fastest attacks at these ratios settle only because of the floor in samples.
    // The chain runs a period a block, so that its block boundaries repeat too.
    constexpr double hz = 50.0;
    const double rates[] = { 8000.0, 16000.0, 22050.0, 44100.0 };

    for (auto rate : rates)
        for (auto ratioIndex : { 3, 5, 7 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << RatioTable::choiceNames[ratioIndex]);
            const auto period = static_cast<int> (rate / hz);
            std::vector<float> cycle (static_cast<size_t> (period));
            for (int i = 0; i < period; ++i)
                cycle[static_cast<size_t> (i)] = 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * i / period));
            const ref::Signal sine = [&] (int n, int ch) { return cycle[static_cast<size_t> ((n + 7 * ch) % period)]; };

            Settings s;
            s.inputDrive = 36.0f;
            s.output = 0.0f;
            s.ratioIndex = static_cast<float> (ratioIndex);
            s.attack = 0.05f;
            s.release = 50.0f;
            const auto length = static_cast<int> (rate * 2.0);

            auto p = makeProcessor (s, rate);
            const auto chain = run (*p, sine, length, period);
            auto oracle = makeProcessor (s, rate);
            juce::AudioBuffer<float> plain (2, length);
            ref::fill (plain, sine, 0);
            ref::processBlock (*oracle, plain);

            const std::pair<const char*, const juce::AudioBuffer<float>*> outputs[] = { { "chain", &chain }, { "plain version", &plain } };

            for (const auto& [what, out] : outputs)
            {
                auto residue = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = length - 10 * period; i < length; ++i)
                        residue = std::max (residue, std::abs (out->getSample (ch, i) - out->getSample (ch, i - period)));

                EXPECT_LE (residue, 1e-7f) << what;
            }
        }
}

TEST (SignalChain, DetectorFiltersEndEachBlockAsIfTheyHadTakenEverySample)
{
    // The chain works the detector filters' outputs out beside them and hands them their state
    // when the block ends. With colour, clip and output gain out of the way the output is what the
    // detector hears next, so twin filters with the same designs, fed that sample by sample, must
    // end up in the same state: the same outputs for the same probe show it. The designs, swapped
    // out for a moment to reach the state, must be back to the bit: the ones JUCE's factories make
    // for the settings (at 48 kHz no design frequency here is near its limit of 0.45 of the rate).
    struct Case
    {
        const char* name;
        float cutoff, boostCut;
    };
    const Case cases[] = { { "both", 150.0f, 9.0f }, { "high-pass", 400.0f, 0.0f }, { "peak", 20.0f, -12.0f } };
    const int blockSizes[] = { 1, 7, 480 };
    const auto signal = ref::bursts (48000.0, 1.5f);
    constexpr int length = 4800;

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    auto designBits = [] (const Coefficients& design) {
        std::array<juce::uint32, 5> bits;
        std::memcpy (bits.data(), design.getRawCoefficients(), sizeof (bits));
        return bits;
    };

    // The peak filter's Q for a bandwidth of N octaves: sqrt (2^N) / (2^N - 1).
    const Settings defaults;
    const auto e = std::pow (2.0f, defaults.scBandwidth);
    const auto q = std::sqrt (e) / (e - 1.0f);

    for (const auto& c : cases)
        for (auto blockSize : blockSizes)
        {
            SCOPED_TRACE (testing::Message() << c.name << " in blocks of " << blockSize);
            auto p = makeProcessor (with ([&] (Settings& s) { s.output = 0.0f; s.softKnee = true; s.scCutoff = c.cutoff; s.scBoostCut = c.boostCut; }));
            const auto out = run (*p, signal, length, blockSize);

            for (int ch = 0; ch < 2; ++ch)
            {
                auto& eq = p->channelStates[static_cast<size_t> (ch)].sideChainEq;
                ASSERT_EQ (p->channelStates[static_cast<size_t> (ch)].outputGain, 1.0f);
                ASSERT_FALSE (eq.dirty);

                juce::dsp::IIR::Filter<float> highPass (Coefficients::makeHighPass (48000.0, c.cutoff));
                juce::dsp::IIR::Filter<float> peak (Coefficients::makePeakFilter (48000.0, defaults.scFrequency, q,
                                                                                  juce::Decibels::decibelsToGain (c.boostCut)));
                EXPECT_EQ (designBits (*eq.highPass.coefficients), designBits (*highPass.coefficients));
                EXPECT_EQ (designBits (*eq.peak.coefficients), designBits (*peak.coefficients));

                // The detector's first sample is the silence before the signal.
                for (int i = -1; i < length - 1; ++i)
                {
                    auto v = i < 0 ? 0.0f : out.getSample (ch, i);
                    if (! eq.highPassBypassed)
                        v = highPass.processSample (v);
                    if (! eq.peakFlat)
                        peak.processSample (v);
                }

                for (auto probe : { 0.25f, -0.5f, 0.0f, 0.125f })
                {
                    ASSERT_EQ (eq.highPass.processSample (probe), highPass.processSample (probe)) << ch;
                    ASSERT_EQ (eq.peak.processSample (probe), peak.processSample (probe)) << ch;
                }
            }
        }
}

TEST (SignalChain, UnpreparedProcessorPassesAudioAndMeasuresIt)
{
    TamskAudioProcessor p;
    ASSERT_TRUE (p.channelStates.empty());

    auto buffer = bufferOf ({ { 0.5f, -0.25f }, { 0.1f, 2.0f } });
    process (p, buffer);

    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 1), 2.0f);
    EXPECT_FLOAT_EQ (p.inputLevelDb.load(), juce::Decibels::gainToDecibels (2.0f));
    EXPECT_FLOAT_EQ (p.outputLevelDb.load(), juce::Decibels::gainToDecibels (2.0f));
    EXPECT_TRUE (p.outputClipped.load());
    EXPECT_EQ (p.gainReductionDb.load(), 0.0f);
    EXPECT_NE (p.lastProcessTimeMs.load(), 0u);
}
