/*
 * Checks the built VST3 bundle the way a host sees it: its scan description, its single bus pair,
 * its parameter list with names, units, default texts and step counts, the channel layouts it
 * accepts, its MIDI and tail flags, and one default render. Most tests work on the fixture's
 * `instance`. The `expectedParameters` table is in host order, so a row's position is also the
 * parameter's host index. The last test renders the same job through the hosted bundle and through
 * the separate in-process renderer and requires identical samples, and the other render
 * comparisons rely on that being true.
 */
#include "InProcessRender.h"
#include "RenderJob.h"
#include "VorlakVst3.h"

namespace
{
// One row per own parameter. `numSteps` of 0 means the parameter must not report itself as
// discrete; any other value must equal `getNumSteps()`.
struct ExpectedParameter
{
    const char* name;
    const char* label;
    const char* defaultText;
    int numSteps; // 0 for a continuous parameter
};

// What a host lists, in its order: JUCE's default texts for the defaults.
const ExpectedParameter expectedParameters[] = {
    { "Input", "dB", "-2.29", 0 },
    { "Ratio", "", "6.1:1", 9 },
    { "Attack", "ms", "5.618", 0 },
    { "Release", "ms", "254.0", 0 },
    { "Output", "dB", "6.21", 0 },
    { "Colour", "%", "0.0", 0 },
    { "Clip Drive", "dB", "0.00", 0 },
    { "Clip Stage", "", "Off", 2 },
    { "Soft", "", "Off", 2 },
    { "Cutoff", "Hz", "20.0", 0 },
    { "Boost/Cut", "dB", "0.00", 0 },
    { "Frequency", "Hz", "650", 0 },
    { "BW", "oct", "1.80", 0 },
    { "Power", "", "On", 2 },
    { "Limit", "", "Off", 2 },
};

// Builds a layout with exactly one main input bus and one main output bus, matching the plug-in's
// single bus pair, so a case differs from another only in its channel sets.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Reduces a layout to one comparable string of its main input and output descriptions, used to see
// whether `setBusesLayout` changed the current layout.
juce::String describe (const juce::AudioProcessor::BusesLayout& layout)
{
    return layout.getMainInputChannelSet().getDescription() + " -> " + layout.getMainOutputChannelSet().getDescription();
}
} // namespace

// Runs without the fixture's instance, since it checks only the scan result. `ASSERT_NE` stops the
// test before a null description is dereferenced.
TEST (HostedBundle, ScanSeesNameMakerVersionAndCategory)
{
    const auto description = describeVorlakVst3();
    ASSERT_NE (description, nullptr);

    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_EQ (description->name, "Vorlak Q7");
    EXPECT_EQ (description->manufacturerName, "Kelvo Arn System");
    EXPECT_EQ (description->version, "1.0.0");
    EXPECT_EQ (description->category, "Fx");
    EXPECT_FALSE (description->isInstrument);
}

TEST_F (HostedVorlakTest, HasOneStereoInputAndOneStereoOutputBus)
{
    // Asserts the counts first so that `getBus (…, 0)` below is known to exist.
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->getBus (true, 0)->isEnabled());
    EXPECT_TRUE (instance->getBus (false, 0)->isEnabled());
}

TEST_F (HostedVorlakTest, ListsFifteenParametersInOrderThenTheHostBypass)
{
    EXPECT_EQ (instance->getName(), "Vorlak Q7");

    const auto& params = instance->getParameters();
    // The table has 15 rows, so 16 parameters are expected, with the bypass at index 15.
    const auto numOwn = static_cast<int> (std::size (expectedParameters));

    // JUCE's VST3 client adds a bypass parameter after ours, since the processor has none.
    ASSERT_EQ (params.size(), numOwn + 1);
    // Pointer equality: the extra last parameter must be the very object the instance reports as
    // its bypass, not just one with the same name.
    EXPECT_EQ (params[numOwn], instance->getBypassParameter());
    EXPECT_EQ (params[numOwn]->getName (100), "Bypass");

    for (int i = 0; i < numOwn; ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto* param = params[i];
        SCOPED_TRACE (expected.name);

        EXPECT_EQ (param->getName (100), expected.name);
        EXPECT_EQ (param->getLabel(), expected.label);
        // The default text is checked two ways: the untouched current value, and the text for
        // `getDefaultValue()`. The next line then ties the current value to the default.
        EXPECT_EQ (param->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (param->getText (param->getDefaultValue(), 100), expected.defaultText);
        EXPECT_EQ (param->getValue(), param->getDefaultValue());
        EXPECT_TRUE (param->isAutomatable());

        if (expected.numSteps == 0)
        {
            EXPECT_FALSE (param->isDiscrete());
        }
        else
        {
            EXPECT_TRUE (param->isDiscrete());
            EXPECT_EQ (param->getNumSteps(), expected.numSteps);
        }
    }
}

TEST_F (HostedVorlakTest, RatioStepsShowTheChoiceNames)
{
    const juce::StringArray expectedNames { "1.1:1", "2.1:1", "3.1:1", "4.1:1", "6.1:1", "8.1:1", "10.1:1", "20.1:1", "VORLAK" };
    // Index 1 is Ratio, the second row of the table.
    const auto* ratio = instance->getParameters()[1];
    ASSERT_EQ (ratio->getNumSteps(), expectedNames.size());

    // A host shows a stepped parameter's steps at normalised values index / (steps - 1).
    juce::StringArray shown;
    // Nine names give steps at i / 8. For example, i = 4 gives 0.5, which must show "6.1:1", the
    // same text the table expects as Ratio's default.
    for (int i = 0; i < expectedNames.size(); ++i)
        shown.add (ratio->getText (static_cast<float> (i) / static_cast<float> (expectedNames.size() - 1), 100));

    EXPECT_EQ (shown, expectedNames);
}

TEST_F (HostedVorlakTest, AcceptsMonoAndStereoOnlyWithMatchingInputAndOutput)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* what;
        Set in, out;
        bool accepted;
    };

    // Only equal mono or equal stereo layouts are accepted. The cases run in order, so after
    // "stereo to stereo" is applied every refused case must leave that layout in place.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
        { "7.1 to stereo", Set::create7point1(), Set::stereo(), false },
    };

    // Not here: a disabled bus. A VST3 host switches buses off with activateBus, which JUCE's
    // client always grants (it feeds the processor silence instead); the processor's own rule for
    // a missing bus is covered by the engine tests.

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto layout = makeLayout (c.in, c.out);
        // Asks without applying. The next lines then apply the same layout and check the outcome
        // against the same expected answer.
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), c.accepted);

        // A refused layout leaves the current one in place; an accepted one is applied.
        const auto before = describe (instance->getBusesLayout());
        EXPECT_EQ (instance->setBusesLayout (layout), c.accepted);
        EXPECT_EQ (describe (instance->getBusesLayout()), c.accepted ? describe (layout) : before);
    }
}

TEST_F (HostedVorlakTest, TakesNoMidiAndHasNoTail)
{
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_FALSE (instance->isMidiEffect());
    // Exact comparison: the tail must be reported as zero, not merely as small.
    EXPECT_EQ (instance->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (instance->hasEditor());
}

// Also proves the in-process renderer plumbing that comparisons of other settings build on.
TEST_F (HostedVorlakTest, DefaultRenderMatchesTheInProcessProcessor)
{
    RenderJob job;
    // Only the input is set. The job's default rate and block size apply, and its parameter list
    // stays empty, so both renders use every default.
    job.input = makeTestSignal (2, 48000, job.sampleRate);

    juce::AudioBuffer<float> hosted, inProcess;
    juce::String error;
    ASSERT_TRUE (renderJob (*instance, job, hosted, error)) << error;
    ASSERT_TRUE (renderInProcess (job, inProcess, error)) << error;

    ASSERT_EQ (hosted.getNumChannels(), 2);
    ASSERT_EQ (hosted.getNumSamples(), job.input.getNumSamples());
    ASSERT_EQ (inProcess.getNumChannels(), 2);
    ASSERT_EQ (inProcess.getNumSamples(), job.input.getNumSamples());
    // Requires audible output so that the exact comparison below cannot pass on two silent
    // buffers.
    EXPECT_GT (hosted.getMagnitude (0, hosted.getNumSamples()), 0.1f);

    // `ASSERT_EQ` on floats demands bit-identical samples and stops at the first mismatch instead
    // of reporting thousands.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < hosted.getNumSamples(); ++i)
            ASSERT_EQ (hosted.getSample (ch, i), inProcess.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}
