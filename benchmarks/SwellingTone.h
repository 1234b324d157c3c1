#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// A 220 Hz tone on every channel whose level swells and falls over four seconds, from -40 dBFS to
// just past full scale, so every meter of the editor keeps moving and the clip LEDs light now and
// then. The editor benchmarks drive the processor with it.
class SwellingTone
{
public:
    explicit SwellingTone (double sampleRateToUse) : sampleRate (sampleRateToUse) {}

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto swell = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * sampleIndex / (4.0 * sampleRate));
            const auto gain = juce::Decibels::decibelsToGain (-40.0 + 41.0 * swell);
            const auto s = static_cast<float> (gain * std::sin (juce::MathConstants<double>::twoPi * 220.0 * sampleIndex / sampleRate));

            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, s);

            ++sampleIndex;
        }
    }

private:
    double sampleRate;
    juce::int64 sampleIndex = 0;
};
