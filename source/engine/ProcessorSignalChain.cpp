#include "TamskAudioProcessor.h"

// Placeholder until the compressor chain lands: audio passes through untouched.
void TamskAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    lastProcessTimeMs = juce::Time::getMillisecondCounter();

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}
