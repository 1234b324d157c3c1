#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One knob of the panel: the rotary slider, its caption, its editable value text and its binding.
// The attachment is declared last so that it goes before the slider it watches.
struct KnobGroup
{
    KnobGroup()
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }

    juce::Slider slider;
    juce::Label nameLabel;
    juce::Label valueLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};
