#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <utility>

// One of JUCE's parameter classes that never keeps a non-finite value.
//
// A host (or any caller of setValueNotifyingHost) can hand a parameter NaN or infinity. JUCE's
// classes store NaN as it comes and clamp infinity to an end of the range, and pass the value on
// to every listener: the parameter state's raw value, which the audio thread reads, and the
// editor's attachments. This parameter listens to itself: it was the first listener added, and
// JUCE calls listeners from the last added to the first, so it hears every change after all the
// others. When the value it was handed was not finite it goes back to its last finite value and
// announces that one, so each listener ends on a finite value. Texts, ranges and everything else
// are the base class's own.
template <typename Base>
class FiniteParameter final : public Base,
                              private juce::AudioProcessorParameter::Listener
{
public:
    template <typename... Args>
    explicit FiniteParameter (Args&&... args)
        : Base (std::forward<Args> (args)...)
    {
        lastFiniteValue.store (asParameter().getValue());
        Base::addListener (this);
    }

    ~FiniteParameter() override
    {
        Base::removeListener (this);
    }

private:
    juce::AudioProcessorParameter& asParameter() noexcept { return *this; }

    void parameterValueChanged (int, float newValue) override
    {
        if (std::isfinite (newValue))
            lastFiniteValue.store (asParameter().getValue());
        else
            asParameter().setValueNotifyingHost (lastFiniteValue.load());
    }

    void parameterGestureChanged (int, bool) override {}

    // Normalised, as getValue gives it.
    std::atomic<float> lastFiniteValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

using FiniteFloatParameter = FiniteParameter<juce::AudioParameterFloat>;
using FiniteChoiceParameter = FiniteParameter<juce::AudioParameterChoice>;
using FiniteBoolParameter = FiniteParameter<juce::AudioParameterBool>;
