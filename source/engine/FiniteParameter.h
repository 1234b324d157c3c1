#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <utility>

// A parameter's last finite value (normalised, as getValue gives it), which the parameter puts
// back when it is handed NaN or infinity and which the processor then announces
// (NonFiniteValueRestorer). It only ever holds a finite value, so a restore never announces a
// non-finite one and cannot set off another.
class LastFiniteValue
{
public:
    virtual ~LastFiniteValue() = default;

    float getLastFiniteValue() const noexcept { return value.load(); }

    // Moves the parameter's own listener ahead of every listener added so far (JUCE calls the
    // last added first). Call once, from the thread that made the parameters, after the parameter
    // state has added its listener: the value is then put back before the state reads it.
    virtual void listenAheadOfOthers() = 0;

protected:
    LastFiniteValue() = default;

    // Called with every value announced. Only a finite one counts, clamped into 0..1 as the
    // parameter would keep it. The announced value, not getValue: another thread may have stored
    // NaN in between, and an infinity clamped to an end of the range is no value to go back to.
    void remember (float announced) noexcept
    {
        if (std::isfinite (announced))
            value.store (juce::jlimit (0.0f, 1.0f, announced));
    }

private:
    std::atomic<float> value { 0.0f };
};

// One of JUCE's parameter classes that never lets a non-finite value stand.
//
// A host (or any caller of setValueNotifyingHost) can hand a parameter NaN or infinity. JUCE's
// classes store NaN as it comes (a choice turns it into its first choice), clamp infinity to an
// end of the range (a switch keeps it), and pass the value as handed to every listener. The
// parameter listens to itself: it keeps its last finite value, and when handed a bad one it puts
// that value back at once, without announcing it, ahead of the parameter state, so the raw value
// the audio thread reads never takes the bad one. The announcement that brings every other
// listener back to the finite value is the processor's NonFiniteValueRestorer's, made after all
// of them have heard the bad one. Texts, ranges and everything else are the base class's own.
template <typename Base>
class FiniteParameter final : public Base,
                              public LastFiniteValue,
                              private juce::AudioProcessorParameter::Listener
{
public:
    template <typename... Args>
    explicit FiniteParameter (Args&&... args)
        : Base (std::forward<Args> (args)...)
    {
        remember (asParameter().getValue());
        Base::addListener (this);
    }

    ~FiniteParameter() override
    {
        Base::removeListener (this);
    }

    void listenAheadOfOthers() override
    {
        Base::removeListener (this);
        Base::addListener (this);
    }

private:
    juce::AudioProcessorParameter& asParameter() noexcept { return *this; }

    void parameterValueChanged (int, float newValue) override
    {
        if (std::isfinite (newValue))
            remember (newValue);
        else
            asParameter().setValue (getLastFiniteValue());
    }

    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

// A parameter's value, normalised, with its last finite value standing in for a NaN or an infinity
// that another thread is handing it in this instant (before the parameter puts the finite one back).
inline float finiteValueOf (const juce::AudioProcessorParameter& parameter) noexcept
{
    if (const auto value = parameter.getValue(); std::isfinite (value))
        return value;

    if (const auto* lastFinite = dynamic_cast<const LastFiniteValue*> (&parameter))
        return lastFinite->getLastFiniteValue();

    return parameter.getDefaultValue();
}

using FiniteFloatParameter = FiniteParameter<juce::AudioParameterFloat>;
using FiniteChoiceParameter = FiniteParameter<juce::AudioParameterChoice>;
using FiniteBoolParameter = FiniteParameter<juce::AudioParameterBool>;
