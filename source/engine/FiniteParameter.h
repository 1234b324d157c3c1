#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <utility>

// A parameter's last finite value (normalised, as getValue gives it): what the processor puts
// back when the parameter is handed NaN or infinity (NonFiniteValueRestorer). It only ever holds
// a finite value, so a restore never announces a non-finite one and cannot set off another.
class LastFiniteValue
{
public:
    virtual ~LastFiniteValue() = default;

    float getLastFiniteValue() const noexcept { return value.load(); }

protected:
    explicit LastFiniteValue (float initialValue) noexcept
        : value (std::isfinite (initialValue) ? initialValue : 0.0f) {}

    // Called with every value announced. Only a finite one counts, clamped into 0..1 as the
    // parameter would keep it. The announced value, not getValue: another thread may have stored
    // NaN in between, and an infinity clamped to an end of the range is no value to go back to.
    void remember (float announced) noexcept
    {
        if (std::isfinite (announced))
            value.store (juce::jlimit (0.0f, 1.0f, announced));
    }

private:
    std::atomic<float> value;
};

// One of JUCE's parameter classes that remembers its last finite value.
//
// A host (or any caller of setValueNotifyingHost) can hand a parameter NaN or infinity. JUCE's
// classes store NaN as it comes and clamp infinity to an end of the range (a switch keeps it), and
// pass the value on to every listener. The parameter listens to itself to keep its last finite
// value; the processor's NonFiniteValueRestorer puts that value back after every other listener
// has heard the bad one. Texts, ranges and everything else are the base class's own.
template <typename Base>
class FiniteParameter final : public Base,
                              public LastFiniteValue,
                              private juce::AudioProcessorParameter::Listener
{
public:
    template <typename... Args>
    explicit FiniteParameter (Args&&... args)
        : Base (std::forward<Args> (args)...),
          LastFiniteValue (asParameter().getValue())
    {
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
        remember (newValue);
    }

    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

using FiniteFloatParameter = FiniteParameter<juce::AudioParameterFloat>;
using FiniteChoiceParameter = FiniteParameter<juce::AudioParameterChoice>;
using FiniteBoolParameter = FiniteParameter<juce::AudioParameterBool>;
