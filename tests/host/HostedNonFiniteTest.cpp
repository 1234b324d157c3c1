#include "../MessagePump.h"
#include "RenderJob.h"
#include "VorlakVst3.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Host parameter indices of the two gain stages, the ratio and the power switch.
constexpr int inputDriveIndex = 0;
constexpr int ratioIndex = 1;
constexpr int outputIndex = 4;
constexpr int powerIndex = 13;

bool renderHosted (const RenderJob& job, juce::AudioBuffer<float>& output)
{
    auto instance = loadVorlakVst3 (job.sampleRate, job.blockSize);
    if (instance == nullptr)
        return false;

    juce::String error;
    const auto rendered = renderJob (*instance, job, output, error);
    EXPECT_TRUE (rendered) << error;
    return rendered;
}
} // namespace

// A host that sends NaN as a gain's normalised value: the bundle renders exactly what it renders
// without it, every sample finite, never silence. (Infinity never arrives as such: JUCE's VST3
// client clamps it to an end of the range on the way in, an ordinary value.)
TEST (HostedVorlakNonFinite, NaNGainValuesChangeNothingInTheRender)
{
    RenderJob plain;
    plain.sampleRate = 48000.0;
    plain.blockSize = 512;
    plain.input = makeTestSignal (2, 24000, plain.sampleRate);

    juce::AudioBuffer<float> expected;
    ASSERT_TRUE (renderHosted (plain, expected));
    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);

    struct Case
    {
        const char* what;
        int index;
        float value;
    };
    const Case cases[] = {
        { "NaN on Input", inputDriveIndex, std::numeric_limits<float>::quiet_NaN() },
        { "NaN on Output", outputIndex, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto job = plain;
        job.parameters = { { c.index, c.value } };

        juce::AudioBuffer<float> rendered;
        ASSERT_TRUE (renderHosted (job, rendered));
        ASSERT_EQ (rendered.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (rendered.getNumSamples(), expected.getNumSamples());

        for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (rendered.getSample (ch, i))) << "channel " << ch << ", sample " << i;
                ASSERT_EQ (rendered.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
            }
    }
}

// What a host shows after it sent NaN itself. JUCE's VST3 client hands the host's value to the
// parameter inside its own callback, in which it passes no change back to the host: the bundle's
// restore of the last finite value reaches the parameter, the audio and the editor, but the host
// is sent no edit. So the host keeps the NaN it sent (as does the client's parameter object, which
// getParamNormalized reads) and shows the bundle's text for NaN, while the bundle renders with the
// last finite value; the host's next finite value is taken as usual.
TEST (HostedVorlakNonFinite, AfterSendingNaNTheHostKeepsShowingItWhileTheBundleKeepsTheLastFiniteValue)
{
    struct HeardByHost final : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        void parameterValueChanged (int, float value) override { values.push_back (value); }
        void parameterGestureChanged (int, bool) override {}
    };

    struct Case
    {
        int index;
        const char* shownForNaN; // the bundle's text for NaN
    };
    for (const auto& c : { Case { outputIndex, "nan" }, Case { ratioIndex, "1.1:1" }, Case { powerIndex, "Off" } })
    {
        SCOPED_TRACE ("host index " + juce::String (c.index));
        RenderJob job;
        job.input = makeTestSignal (2, 12000, job.sampleRate);
        job.parameters = { { c.index, 0.75f } };

        juce::AudioBuffer<float> expected;
        ASSERT_TRUE (renderHosted (job, expected));

        auto instance = loadVorlakVst3 (job.sampleRate, job.blockSize);
        ASSERT_NE (instance, nullptr);
        auto& parameter = *instance->getParameters()[c.index];
        parameter.setValueNotifyingHost (0.75f);
        MessagePump::runFor (100, 2);

        HeardByHost heard;
        parameter.addListener (&heard);
        job.parameters = { { c.index, std::numeric_limits<float>::quiet_NaN() } };
        juce::AudioBuffer<float> rendered;
        juce::String error;
        EXPECT_TRUE (renderJob (*instance, job, rendered, error)) << error;
        MessagePump::runFor (200, 2);

        EXPECT_EQ (heard.values.size(), 1u) << "the host heard more than its own NaN";
        EXPECT_TRUE (std::isnan (parameter.getValue()));
        EXPECT_EQ (parameter.getCurrentValueAsText(), juce::String (c.shownForNaN));

        for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
                ASSERT_EQ (rendered.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;

        parameter.setValueNotifyingHost (0.25f);
        MessagePump::runFor (100, 2);
        EXPECT_EQ (parameter.getValue(), 0.25f);
        parameter.removeListener (&heard);
    }
}
