#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class LastFiniteValue;

// Answers a NaN or an infinity announced for one of a processor's parameters by announcing the
// value the parameter holds (its last finite value standing in, should it hold a non-finite one
// again by then). It stores nothing: the parameter has put its last finite value back itself, ahead
// of the parameter state (FiniteParameter.h), and a finite value another thread stored meanwhile
// stands, its own announcement following this one.
//
// JUCE tells a parameter's own listeners first and the processor's listeners afterwards, each from
// the last added to the first, all with the value as announced. Registered before any other
// processor listener, this one is told last: every listener has heard the bad value before the
// finite one, so the last value each of them hears is the one the parameter holds, and a host that
// writes back what it heard settles at once. The value announced is always finite, so an answer
// never sets off another, whatever other threads do meanwhile.
//
// A listener that ignores what it is told while inside its own call to the parameter hears nothing
// of this. JUCE's VST3 client is one: a host that sends NaN keeps it (and shows it) until it sends
// another value, while the parameter, the raw value and the editor hold the last finite one.
class NonFiniteValueRestorer final : private juce::AudioProcessorListener
{
public:
    // Call once the parameter state has added every parameter, all of them FiniteParameters;
    // registers with the processor at once.
    explicit NonFiniteValueRestorer (juce::AudioProcessor& processorToGuard);
    ~NonFiniteValueRestorer() override;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Guarded
    {
        juce::AudioProcessorParameter* parameter;
        const LastFiniteValue* lastFinite;
    };

    juce::AudioProcessor& processor;
    std::vector<Guarded> guarded; // by parameter index

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonFiniteValueRestorer)
};
