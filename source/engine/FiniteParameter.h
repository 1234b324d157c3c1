#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

// A parameter's last finite value (normalised, as getValue gives it): the last finite value announced
// or stored by the processor. The parameter puts it back when it is handed NaN or infinity, and it
// stands in for a non-finite value wherever one is read (finiteValueOf). It only ever holds a finite
// value within 0 to 1.
class LastFiniteValue
{
public:
    virtual ~LastFiniteValue() = default;

    float getLastFiniteValue() const noexcept { return value.load(); }

    // Moves the parameter's own listener ahead of every listener added so far (JUCE calls the
    // last added first). Call once, from the thread that made the parameters, after the parameter
    // state has added its listener: the value is then put right before the state reads it.
    virtual void listenAheadOfOthers() = 0;

    // Stores a finite normalised value with setValue (announcing nothing), as a switch or a restore
    // does, and makes it the last finite value first: a bad value announced before this value is,
    // then puts this one back, not the one it replaced.
    virtual void storeFiniteValue (float normalised) noexcept = 0;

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

// One of JUCE's parameter classes that keeps a non-finite value from standing.
//
// A host (or any caller of setValueNotifyingHost) can hand a parameter NaN or infinity. JUCE's
// classes store NaN as it comes (a choice turns it into its first choice), clamp infinity to an
// end of the range (a switch keeps it), and pass the value as handed to every listener. The
// parameter listens to itself, ahead of the parameter state (which reads getValue into the raw
// value the audio thread reads), and keeps its last finite value:
// - Announced a bad value, it puts its last finite value back without announcing it, but only
//   while it still holds the bad value: non-finite, or what the base class made of it. A finite
//   value another thread stored meanwhile stands. The announcement that brings every other
//   listener to the value the parameter holds is the processor's NonFiniteValueRestorer's.
// - Announced a finite value while holding a non-finite one (another thread stored it with
//   setValue alone after the announced value's store), it stores the announced value. It never
//   writes an announced value over a finite one stored meanwhile.
//
// What holds, and what cannot be told apart:
// - Announced alone, a bad value never reaches the raw value, and after the announcement the
//   parameter holds a finite value.
// - A finite value stored meanwhile that equals what the base class made of the bad value (an end
//   of the range for an infinity, the first choice for a choice's NaN) cannot be told from it: it
//   is taken for the bad value and replaced by the last finite value. The check and the put-back
//   are also two steps, and a store landing between them is overwritten, as when two stores cross
//   in JUCE's own classes.
// - A value the processor stores (storeFiniteValue) is the last finite value from then on, though
//   it is announced only later: a bad value announced in between leaves it standing.
// - A non-finite value stored with setValue alone stands until the parameter's next announcement,
//   or until a restore stores the state's value over it (getValue gives it; finiteValueOf gives the
//   last finite value instead). It reaches the raw value only if it lands inside an announcement,
//   after this parameter has looked and before the parameter state reads; the audio thread then
//   holds its last value (ProcessorSignalChain.cpp).
// Texts, ranges and everything else are the base class's own.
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

    void storeFiniteValue (float normalised) noexcept override
    {
        jassert (std::isfinite (normalised));
        remember (normalised);
        asParameter().setValue (normalised);
    }

private:
    juce::AudioProcessorParameter& asParameter() noexcept { return *this; }

    // What getValue gives after the base class has stored a non-finite value.
    float storedFormOf (float nonFinite) const noexcept
    {
        if constexpr (std::is_base_of_v<juce::AudioParameterBool, Base>)
            return nonFinite; // kept as it comes
        else
            return Base::convertTo0to1 (Base::convertFrom0to1 (nonFinite));
    }

    void parameterValueChanged (int, float announced) override
    {
        const auto stored = asParameter().getValue();

        if (std::isfinite (announced))
        {
            remember (announced);

            if (! std::isfinite (stored))
                asParameter().setValue (announced);
        }
        else if (! std::isfinite (stored) || juce::exactlyEqual (stored, storedFormOf (announced)))
        {
            asParameter().setValue (getLastFiniteValue());
        }
    }

    void parameterGestureChanged (int, bool) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

// A parameter's value, normalised, with its last finite value standing in for a NaN or an infinity
// it holds in this instant.
inline float finiteValueOf (const juce::AudioProcessorParameter& parameter, const LastFiniteValue& lastFinite) noexcept
{
    const auto value = parameter.getValue();
    return std::isfinite (value) ? value : lastFinite.getLastFiniteValue();
}

inline float finiteValueOf (const juce::AudioProcessorParameter& parameter) noexcept
{
    if (const auto* lastFinite = dynamic_cast<const LastFiniteValue*> (&parameter))
        return finiteValueOf (parameter, *lastFinite);

    const auto value = parameter.getValue();
    return std::isfinite (value) ? value : parameter.getDefaultValue();
}

using FiniteFloatParameter = FiniteParameter<juce::AudioParameterFloat>;
using FiniteChoiceParameter = FiniteParameter<juce::AudioParameterChoice>;
using FiniteBoolParameter = FiniteParameter<juce::AudioParameterBool>;
