#include "RenderJob.h"
#include "VorlakVst3.h"

#include <cmath>
#include <limits>

namespace
{
// Host parameter indices of the two gain stages.
constexpr int inputDriveIndex = 0;
constexpr int outputIndex = 4;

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
