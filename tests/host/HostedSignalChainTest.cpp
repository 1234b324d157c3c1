/*
 * Renders each chain case twice, through a freshly loaded bundle and through the in-process
 * renderer, at the case's sample rate, block size and channel count, and requires identical
 * samples. Parameters are named by identifier and turned into host indices, so the cases do not
 * depend on the host order. The "power off" case must also reproduce its input exactly, and every
 * other case must change at least one sample.
 */
#include "../ParameterTestHelpers.h"
#include "InProcessRender.h"
#include "RenderJob.h"
#include "VorlakVst3.h"

namespace
{
// One configuration to compare. Each parameter is given as an identifier with a normalised value,
// and `hostIndex` maps the identifier to its host index.
struct ChainCase
{
    const char* what;
    double sampleRate;
    int blockSize;
    int numChannels;
    std::vector<std::pair<const char*, float>> parameters; // identifier, normalised value
};
} // namespace

// The chain in the built bundle renders exactly what the in-process processor renders, for the
// main configurations; with the power off the bundle passes its input through bit for bit.
TEST_F (HostedVorlakTest, SignalChainRendersMatchTheInProcessProcessor)
{
    // clang-format off
    const ChainCase cases[] = {
        { "every stage, soft knee", 44100.0, 256, 2,
          { { "scCutoff", 0.5f }, { "scBoostCut", 0.75f }, { "scFrequency", 0.4f }, { "colour", 0.5f }, { "clipStageOn", 1.0f },
            { "clipDrive", 0.25f }, { "softKnee", 1.0f }, { "inputDrive", 0.7f } } },
        { "limiter, mono, 96 kHz", 96000.0, 480, 1, { { "clipStageOn", 1.0f }, { "limit", 1.0f }, { "output", 0.8f } } },
        { "VORLAK, fastest attack", 48000.0, 333, 2, { { "ratio", 1.0f }, { "attack", 0.0f }, { "release", 0.0f }, { "inputDrive", 0.8f } } },
        { "power off", 48000.0, 512, 2, { { "power", 0.0f }, { "colour", 1.0f }, { "clipStageOn", 1.0f } } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new instance for each case, loaded at that case's rate and block size, so no setting
        // carries over from the previous case.
        auto hostedInstance = loadVorlakVst3 (c.sampleRate, c.blockSize);
        ASSERT_NE (hostedInstance, nullptr);

        RenderJob job;
        job.sampleRate = c.sampleRate;
        job.blockSize = c.blockSize;
        for (const auto& [id, value] : c.parameters)
            job.parameters.emplace_back (ParameterTestHelpers::hostIndex (id), value);
        // Half a second of input. For the 48 kHz case with 333-sample blocks this gives 24000
        // samples: 72 full blocks and a last block of 24. That exercises the short final block in
        // `renderJob`.
        job.input = makeTestSignal (c.numChannels, static_cast<int> (c.sampleRate * 0.5), c.sampleRate);

        juce::AudioBuffer<float> hosted, inProcess;
        juce::String error;
        ASSERT_TRUE (renderJob (*hostedInstance, job, hosted, error)) << error;
        ASSERT_TRUE (renderInProcess (job, inProcess, error)) << error;
        ASSERT_EQ (hosted.getNumChannels(), c.numChannels);
        ASSERT_EQ (inProcess.getNumChannels(), c.numChannels);
        ASSERT_EQ (hosted.getNumSamples(), job.input.getNumSamples());
        ASSERT_EQ (inProcess.getNumSamples(), job.input.getNumSamples());

        // The case is recognised by its label, so renaming "power off" silently drops the bypass
        // checks.
        const auto powerOff = std::string (c.what) == "power off";
        auto differsFromInput = false;

        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < hosted.getNumSamples(); ++i)
            {
                ASSERT_EQ (hosted.getSample (ch, i), inProcess.getSample (ch, i)) << "channel " << ch << ", sample " << i;
                differsFromInput = differsFromInput || hosted.getSample (ch, i) != job.input.getSample (ch, i);

                if (powerOff)
                {
                    ASSERT_EQ (hosted.getSample (ch, i), job.input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
                }
            }

        EXPECT_EQ (differsFromInput, ! powerOff);
    }
}
