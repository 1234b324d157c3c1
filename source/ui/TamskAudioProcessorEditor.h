#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TamskAudioProcessor;

// The control panel.
class TamskAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TamskAudioProcessorEditor (TamskAudioProcessor&);
    ~TamskAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TamskAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamskAudioProcessorEditor)
};
