/*
 * Runs any `AudioProcessor` through a job: a bus layout that matches the input's channel count,
 * the job's parameter values, then prepare, block-by-block processing and release. The same
 * function serves the hosted bundle and the in-process renderer, which is what makes their outputs
 * comparable. Raw audio files hold two ints (channels, samples) followed by each channel's floats
 * in turn. `makeTestSignal` supplies a tone that alternates between quiet and loud.
 */
#include "RenderJob.h"

// Returns false before `prepareToPlay` if the layout is refused or a parameter index is out of
// range. Parameters listed earlier in the job have already been applied by then.
bool renderJob (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioBuffer<float>& output, juce::String& error)
{
    const auto numChannels = job.input.getNumChannels();
    const auto numSamples = job.input.getNumSamples();
    // One channel gives mono and two give stereo, used for both input and output.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    if (! processor.setBusesLayout (layout))
    {
        error = "the processor refused " + channelSet.getDescription() + " in and out";
        return false;
    }

    const auto& params = processor.getParameters();

    for (const auto& [index, value] : job.parameters)
    {
        if (! juce::isPositiveAndBelow (index, params.size()))
        {
            error = "no parameter with index " + juce::String (index);
            return false;
        }

        // Notifying, so that a parameter state listening to the parameter sees the new value too.
        params[index]->setValueNotifyingHost (value);
    }

    // Sets the rate and block size before `prepareToPlay` so that the processor's own
    // `getSampleRate()` and block size already match during preparation.
    processor.setRateAndBufferSizeDetails (job.sampleRate, job.blockSize);
    processor.prepareToPlay (job.sampleRate, job.blockSize);

    output.setSize (numChannels, numSamples);
    juce::AudioBuffer<float> block (numChannels, job.blockSize);
    juce::MidiBuffer midi;
    juce::ScopedNoDenormals noDenormals;

    for (int start = 0; start < numSamples; start += job.blockSize)
    {
        // The last block may be short. For example, 24000 samples in 512-sample blocks give 46
        // full blocks (23552 samples) and a final block of 448.
        const auto length = std::min (job.blockSize, numSamples - start);
        // `avoidReallocating` is true, so shrinking for the final block keeps the existing
        // allocation.
        block.setSize (numChannels, length, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, job.input, ch, start, length);

        midi.clear();
        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }

    processor.releaseResources();
    return true;
}

bool writeRawAudio (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk())
        return false;

    stream.writeInt (audio.getNumChannels());
    stream.writeInt (audio.getNumSamples());

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            stream.writeFloat (audio.getSample (ch, i));

    stream.flush();
    return stream.getStatus().wasOk();
}

bool readRawAudio (const juce::File& file, juce::AudioBuffer<float>& audio)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    const auto numChannels = stream.readInt();
    const auto numSamples = stream.readInt();
    // 8 header bytes plus 4 bytes per float. For example, 2 channels of 48000 samples must total
    // 384008 bytes. A size mismatch rejects a file that is truncated or has trailing data.
    const auto expectedBytes = 8 + juce::int64 (numChannels) * numSamples * 4;

    // Accepts only 1 or 2 channels, so a larger layout cannot be read back even if it was written.
    if (numChannels < 1 || numChannels > 2 || numSamples < 0 || stream.getTotalLength() != expectedBytes)
        return false;

    audio.setSize (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, stream.readFloat());

    return true;
}

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    // The level switches every 0.1 s (4800 samples at 48 kHz): even steps at -30 dB, odd steps at
    // -3 dB. Channel 0 is 220 Hz and every other channel 330 Hz.
    const auto stepLength = juce::roundToInt (sampleRate * 0.1);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto frequency = ch == 0 ? 220.0 : 330.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto loud = (i / stepLength) % 2 == 1;
            const auto gain = juce::Decibels::decibelsToGain (loud ? -3.0 : -30.0);
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
            signal.setSample (ch, i, static_cast<float> (gain * std::sin (phase)));
        }
    }

    return signal;
}
