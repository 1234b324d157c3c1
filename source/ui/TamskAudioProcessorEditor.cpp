#include "TamskAudioProcessorEditor.h"

#include "engine/TamskAudioProcessor.h"

TamskAudioProcessorEditor::TamskAudioProcessorEditor (TamskAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (true, true);
    setResizeLimits (760, 642, 1700, 1332);
    setSize (760, 642);
}

TamskAudioProcessorEditor::~TamskAudioProcessorEditor() = default;

void TamskAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0c10));
}

void TamskAudioProcessorEditor::resized() {}
