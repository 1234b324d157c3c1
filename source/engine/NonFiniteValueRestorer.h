#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class LastFiniteValue;

// Takes back a NaN or an infinity announced for one of a processor's parameters: re-announces that
// parameter's last finite value (with setValueNotifyingHost), so the parameter, the raw value the
// audio thread reads, the editor's controls and every host listener end on it.
//
// JUCE tells a parameter's own listeners first and the processor's listeners afterwards, each from
// the last added to the first, all with the value as announced. Registered before any other
// processor listener, this one is told last: every listener has heard the bad value before the
// restore, so the last value each of them hears is the finite one, and a host that writes back
// what it heard settles at once. The value re-announced is always finite, so a restore never sets
// off another, whatever other threads do meanwhile. Each FiniteParameter has by then put the value
// back itself, ahead of the parameter state (FiniteParameter.h), so the raw value never changed.
class NonFiniteValueRestorer final : private juce::AudioProcessorListener
{
public:
    // Call once the parameter state has added every parameter; registers with the processor at once.
    explicit NonFiniteValueRestorer (juce::AudioProcessor& processorToGuard);
    ~NonFiniteValueRestorer() override;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    struct Guarded
    {
        juce::AudioProcessorParameter* parameter;
        const LastFiniteValue* lastFinite; // null for a parameter that keeps no finite value
    };

    juce::AudioProcessor& processor;
    std::vector<Guarded> guarded; // by parameter index

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NonFiniteValueRestorer)
};
