#include "SignalChainReference.h"
#include "engine/MeterReset.h"
#include "engine/ParameterDefaults.h"
#include "engine/RatioTable.h"
#include "engine/TamskAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <limits>

using Layout = juce::AudioProcessor::BusesLayout;

namespace
{
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, bool hasIn = true, bool hasOut = true)
{
    Layout layout;
    if (hasIn)
        layout.inputBuses.add (in);
    if (hasOut)
        layout.outputBuses.add (out);
    return layout;
}

void setMetersBusy (TamskAudioProcessor& p)
{
    p.inputLevelDb = -3.0f;
    p.outputLevelDb = -1.0f;
    p.gainReductionDb = 7.0f;
    p.clipAmount = 0.5f;
    p.inputClipped = true;
    p.outputClipped = true;
}

bool metersAtRest (const TamskAudioProcessor& p)
{
    return p.inputLevelDb.load() == -60.0f && p.outputLevelDb.load() == -60.0f && p.gainReductionDb.load() == 0.0f
           && p.clipAmount.load() == 0.0f && ! p.inputClipped.load() && ! p.outputClipped.load();
}
// Runs the same signal through two prepared processors in numBlocks stereo blocks of blockSize;
// every output sample must match to the bit. lastPeak, when given, gets the first processor's
// peak in the last block; beforeBlock, when given, runs before each block with its number.
testing::AssertionResult rendersMatch (TamskAudioProcessor& x, TamskAudioProcessor& y, const SignalChainReference::Signal& signal,
                                       int blockSize, int numBlocks, float* lastPeak = nullptr,
                                       const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block);

        SignalChainReference::fill (a, signal, block * blockSize);
        SignalChainReference::fill (b, signal, block * blockSize);
        x.processBlock (a, midi);
        y.processBlock (b, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return testing::AssertionFailure() << "block " << block << ", channel " << ch << ", sample " << i << ": "
                                                       << a.getSample (ch, i) << " != " << b.getSample (ch, i);
    }

    if (lastPeak != nullptr)
        *lastPeak = a.getMagnitude (0, blockSize);
    return testing::AssertionSuccess();
}
} // namespace

TEST (Processor, AcceptsOnlyMatchingMonoOrStereo)
{
    TamskAudioProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        const char* what;
        Layout layout;
        bool accepted;
    };
    const Case cases[] = {
        { "mono/mono", makeLayout (mono, mono), true },
        { "stereo/stereo", makeLayout (stereo, stereo), true },
        { "mono/stereo", makeLayout (mono, stereo), false },
        { "stereo/mono", makeLayout (stereo, mono), false },
        { "5.1/5.1", makeLayout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()), false },
        { "LCR/LCR", makeLayout (juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR()), false },
        { "disabled/disabled", makeLayout ({}, {}), false },
        { "no output bus", makeLayout (stereo, stereo, true, false), false },
        { "no input bus", makeLayout (stereo, stereo, false, true), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.isBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (Processor, IdentityAndPrograms)
{
    TamskAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("Vorlak Q7"));
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Other");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("Default"));
    EXPECT_EQ (p.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (p.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (Processor, MetersStartAtRest)
{
    TamskAudioProcessor p;
    EXPECT_TRUE (metersAtRest (p));
    EXPECT_EQ (p.lastProcessTimeMs.load(), 0u);
}

TEST (MeterReset, Decision)
{
    struct Case
    {
        juce::uint32 now, last;
        bool reset;
    };
    const Case cases[] = {
        { 1000, 0, true }, // no block yet
        { 0, 0, true },
        { 1250, 1000, false }, // exactly 250 ms
        { 1251, 1000, true },  // 251 ms
        { 1000, 1000, false },
        { 5, 0xfffffff0u, false },    // the counter wrapped: 21 ms
        { 0xe6, 0xfffffff0u, false }, // wrapped: 246 ms
        { 100, 0xffffff00u, true },   // wrapped: 356 ms
    };

    for (const auto& c : cases)
        EXPECT_EQ (MeterReset::shouldReset (c.now, c.last), c.reset) << c.now << " " << c.last;
}

TEST (Processor, TimerResetsMetersOnlyWhenIdle)
{
    TamskAudioProcessor p;

    setMetersBusy (p);
    p.resetMetersIfIdle (5000);
    EXPECT_TRUE (metersAtRest (p)) << "no block processed yet";

    p.lastProcessTimeMs = 10000;
    setMetersBusy (p);
    p.resetMetersIfIdle (10250);
    EXPECT_FALSE (metersAtRest (p));
    EXPECT_EQ (p.gainReductionDb.load(), 7.0f);

    p.resetMetersIfIdle (10251);
    EXPECT_TRUE (metersAtRest (p));
}

TEST (Processor, PrepareSizesAndResetsRecords)
{
    TamskAudioProcessor p;
    EXPECT_TRUE (p.channelStates.empty());

    p.prepareToPlay (48000.0, 512);
    ASSERT_EQ (p.channelStates.size(), 2u);
    ASSERT_EQ (p.clipStates.size(), 2u);

    for (auto& s : p.channelStates)
    {
        EXPECT_EQ (s.sampleRate, 48000.0);
        EXPECT_FLOAT_EQ (s.dcCoeff, 0.9973854f);
        EXPECT_FALSE (s.sideChainEq.dirty);
        EXPECT_EQ (s.sideChainEq.sampleRate, 48000.0);
        EXPECT_GT (s.attackCoeff, 0.0f);
        EXPECT_GT (s.releaseCoeff, 0.0f);
    }

    // Running state is cleared by a second preparation; settings are kept.
    auto& s0 = p.channelStates[0];
    s0.ratio = 20.1f;
    s0.attackMs = 0.05f;
    s0.releaseMs = 1000.0f;
    s0.reductionDb = 12.0f;
    s0.feedbackSample = 0.3f;
    s0.dcPrevIn = 0.1f;
    s0.dcPrevOut = 0.2f;
    s0.sideChainEq.cutoffHz = 100.0f;
    p.clipStates[0].clipMeter = 0.7f;
    p.clipStates[0].previousSample = 0.4f;
    p.clipStates[0].limitOn = true;

    p.prepareToPlay (44100.0, 256);
    EXPECT_FLOAT_EQ (s0.dcCoeff, 0.9971545f);
    EXPECT_EQ (s0.reductionDb, 0.0f);
    EXPECT_EQ (s0.feedbackSample, 0.0f);
    EXPECT_EQ (s0.dcPrevIn, 0.0f);
    EXPECT_EQ (s0.dcPrevOut, 0.0f);
    EXPECT_EQ (s0.ratio, 20.1f);
    EXPECT_EQ (s0.releaseMs, 1000.0f);
    EXPECT_FALSE (s0.sideChainEq.highPassBypassed) << "kept cutoff of 100 Hz";
    EXPECT_FLOAT_EQ (s0.attackCoeff, std::exp (-1.0f / (0.382f * 0.001f * 44100.0f)));
    EXPECT_EQ (p.clipStates[0].clipMeter, 0.0f);
    EXPECT_EQ (p.clipStates[0].previousSample, 0.0f);
    EXPECT_TRUE (p.clipStates[0].limitOn);
}

// A preparation clears everything the chain carries from block to block (detector sample,
// reduction, DC blocker, both detector filters, clip stage): after a loud run with every stage
// busy, a prepared processor renders exactly what a new one does.
TEST (Processor, PreparingAgainStartsLikeANewProcessor)
{
    namespace ref = SignalChainReference;
    ref::Settings s;
    s.scCutoff = 150.0f;
    s.scBoostCut = 9.0f;
    s.scFrequency = 2500.0f;
    s.colour = 60.0f;
    s.clipStageOn = true;
    s.clipDrive = 12.0f;
    s.inputDrive = 12.0f;

    struct Case
    {
        double firstRate, secondRate;
    };
    for (const auto& c : { Case { 48000.0, 48000.0 }, Case { 44100.0, 96000.0 } })
    {
        SCOPED_TRACE (juce::String (c.firstRate) + " then " + juce::String (c.secondRate));
        TamskAudioProcessor used, fresh;
        ref::apply (used, s);
        ref::apply (fresh, s);

        juce::AudioBuffer<float> a (2, 512);
        juce::MidiBuffer midi;
        const auto signal = ref::bursts (c.secondRate, 2.0f);

        used.prepareToPlay (c.firstRate, 512);
        for (int block = 0; block < 8; ++block)
        {
            ref::fill (a, signal, block * 512);
            used.processBlock (a, midi);
        }
        ASSERT_GT (used.channelStates[0].reductionDb, 1.0f) << "the run left running state behind";

        used.prepareToPlay (c.secondRate, 512);
        fresh.prepareToPlay (c.secondRate, 512);
        EXPECT_TRUE (rendersMatch (used, fresh, signal, 512, 4));
    }
}

TEST (Processor, ShrinkingAndGrowingChannels)
{
    TamskAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.channelStates[1].ratio = 8.1f;

    ASSERT_TRUE (p.setBusesLayout (makeLayout (juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono())));
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.channelStates.size(), 1u);
    EXPECT_EQ (p.clipStates.size(), 1u);

    ASSERT_TRUE (p.setBusesLayout (makeLayout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    p.prepareToPlay (48000.0, 512);
    ASSERT_EQ (p.channelStates.size(), 2u);
    EXPECT_EQ (p.channelStates[1].ratio, 2.0f) << "a fresh default record";
    EXPECT_EQ (p.channelStates[1].attackMs, 5.0f);
    EXPECT_EQ (p.channelStates[1].releaseMs, 100.0f);
    EXPECT_EQ (p.channelStates[1].sampleRate, 48000.0);
}

TEST (Processor, HostWithNoInputChannelsStillGetsOneRecord)
{
    // Some hosts run an effect with its input bus switched off; the layout rule is bypassed here
    // to reach that state.
    struct AnyLayoutProcessor : TamskAudioProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };

    AnyLayoutProcessor p;
    ASSERT_TRUE (p.getBus (true, 0)->enable (false));
    ASSERT_EQ (p.getTotalNumInputChannels(), 0);
    p.prepareToPlay (44100.0, 128);
    EXPECT_EQ (p.channelStates.size(), 1u);
    EXPECT_EQ (p.clipStates.size(), 1u);
}

// The processor takes a NaN or an infinity back as soon as it is announced, but a block can read
// one from a raw value in the instant before that (or for longer, when another thread stores one
// into the parameter alone, FiniteParameter.h). Each of the fifteen values the block reads then
// holds the value the processor ran on before: a block that sees it once, and blocks that see it
// from then on, render exactly what that value renders. Before any block has run on a finite
// value, the parameter's default stands in.
TEST (Processor, ANonFiniteRawValueRendersAsTheLastValueUsed)
{
    namespace ref = SignalChainReference;
    namespace D = ParameterDefaults;
    ref::Settings s; // every value away from its default, so that both show
    s.inputDrive = 6.0f;
    s.ratioIndex = 6.0f;
    s.attack = 2.0f;
    s.release = 120.0f;
    s.output = 9.0f;
    s.colour = 60.0f;
    s.clipDrive = 18.0f;
    s.clipStageOn = true; // so that the limit switch is heard
    s.softKnee = true;
    s.scCutoff = 150.0f;
    s.scBoostCut = 9.0f;
    s.scFrequency = 1200.0f;
    s.scBandwidth = 1.0f;
    s.limit = true;

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto asRaw = [] (bool on) { return on ? 1.0f : 0.0f; };

    struct Case
    {
        const char* id;
        float used, defaultValue;
    };
    // clang-format off
    const Case cases[] = { { "inputDrive", s.inputDrive, D::inputDriveDb }, { "ratio", s.ratioIndex, static_cast<float> (RatioTable::defaultIndex) },
                           { "attack", s.attack, D::attackMs }, { "release", s.release, D::releaseMs }, { "output", s.output, D::outputDb },
                           { "colour", s.colour, D::colourPercent }, { "clipDrive", s.clipDrive, D::clipDriveDb },
                           { "clipStageOn", asRaw (s.clipStageOn), asRaw (D::clipStageOn) }, { "softKnee", asRaw (s.softKnee), asRaw (D::softKnee) },
                           { "scCutoff", s.scCutoff, D::scCutoffHz }, { "scBoostCut", s.scBoostCut, D::scBoostCutDb },
                           { "scFrequency", s.scFrequency, D::scFrequencyHz }, { "scBandwidth", s.scBandwidth, D::scBandwidthOct },
                           { "power", asRaw (! D::power), asRaw (D::power) }, { "limit", asRaw (s.limit), asRaw (D::limit) } };
    // clang-format on
    ASSERT_EQ (std::size (cases), ParameterTestHelpers::hostOrder.size());

    enum class Bad
    {
        inOneBlock,
        fromABlockOn,
        fromTheFirstBlock
    };
    constexpr int numBlocks = 5;
    constexpr int badBlock = 2;

    for (const auto& c : cases)
        for (const auto bad : { nan, inf, -inf })
            for (const auto when : { Bad::inOneBlock, Bad::fromABlockOn, Bad::fromTheFirstBlock })
            {
                const char* whenText[] = { " in one block", " from a block on", " from the first block" };
                SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (bad) + whenText[static_cast<int> (when)]);
                ASSERT_NE (c.used, c.defaultValue);
                TamskAudioProcessor seen, plain;
                ref::apply (seen, s);
                ref::apply (plain, s);
                ParameterTestHelpers::setRaw (plain, c.id, when == Bad::fromTheFirstBlock ? c.defaultValue : c.used);

                const auto isBad = [&] (int block) {
                    switch (when)
                    {
                        case Bad::inOneBlock: return block == badBlock;
                        case Bad::fromABlockOn: return block >= badBlock;
                        case Bad::fromTheFirstBlock: return true;
                    }
                    return false;
                };

                seen.prepareToPlay (48000.0, 256);
                plain.prepareToPlay (48000.0, 256);
                auto lastPeak = 0.0f;
                EXPECT_TRUE (rendersMatch (seen, plain, ref::bursts (48000.0, 0.8f), 256, numBlocks, &lastPeak, [&] (int block) {
                    ParameterTestHelpers::setRaw (seen, c.id, isBad (block) ? bad : c.used);
                }));
                EXPECT_GT (lastPeak, 0.01f) << "the block went silent";
            }
}

// A host can hand prepareToPlay a rate that is no rate at all. Below zero, or NaN, it counts as
// zero (the rate a processor reports before it is prepared): the block renders what zero renders,
// every sample finite. Zero, an infinite rate and the lowest and highest rates render finite too.
TEST (Processor, ARateBelowZeroOrNaNRendersAsZero)
{
    namespace ref = SignalChainReference;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    ref::Settings busy;
    busy.inputDrive = 24.0f;
    busy.ratioIndex = 7.0f;
    busy.attack = 0.05f;
    busy.colour = 100.0f;
    busy.scCutoff = 150.0f;
    busy.scBoostCut = 12.0f;
    busy.clipStageOn = true;
    busy.clipDrive = 12.0f;
    busy.softKnee = true;

    auto limited = busy;
    limited.limit = true;

    auto quiet = busy;
    quiet.colour = 0.0f;
    quiet.scCutoff = 20.0f;
    quiet.scBoostCut = 0.0f;
    quiet.clipStageOn = false;

    for (const auto& settings : { ref::Settings {}, busy, limited, quiet })
        for (const auto rate : { nan, -44100.0, -1.0, -inf, 0.0, inf, 1.0, 1.0e7 })
        {
            SCOPED_TRACE ("rate " + juce::String (rate));
            TamskAudioProcessor p, zero;
            ref::apply (p, settings);
            ref::apply (zero, settings);
            p.prepareToPlay (rate, 256);
            zero.prepareToPlay (0.0, 256);

            juce::AudioBuffer<float> a (2, 256), b (2, 256);
            juce::MidiBuffer midi;
            const auto signal = ref::bursts (48000.0, 0.9f);
            auto nonFinite = 0, differing = 0;

            for (int block = 0; block < 20; ++block)
            {
                ref::fill (a, signal, block * 256);
                ref::fill (b, signal, block * 256);
                p.processBlock (a, midi);
                zero.processBlock (b, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                    {
                        nonFinite += std::isfinite (a.getSample (ch, i)) ? 0 : 1;
                        differing += a.getSample (ch, i) != b.getSample (ch, i) ? 1 : 0;
                    }
            }

            EXPECT_EQ (nonFinite, 0);

            if (! (rate >= 0.0))
            {
                EXPECT_EQ (differing, 0);
            }
        }
}
