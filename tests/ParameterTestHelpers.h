#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <vector>

// The parameter identifiers, and reading and setting the processor's parameters. The helpers are
// written against the processor's `parameters` member as templates, so this header needs no
// processor header: the host tests, which see the plug-in only through its bundle, use the lists.
namespace ParameterTestHelpers
{
// Every parameter, in the order the host lists them (the layout's order, so also the host index).
inline constexpr std::array<const char*, 15> hostOrder { "inputDrive", "ratio", "attack", "release", "output",
                                                         "colour", "clipDrive", "clipStageOn", "softKnee",
                                                         "scCutoff", "scBoostCut", "scFrequency", "scBandwidth",
                                                         "power", "limit" };

// The host index of a parameter.
inline int hostIndex (const juce::String& id)
{
    const auto found = std::find_if (hostOrder.begin(), hostOrder.end(), [&] (const char* each) { return id == each; });
    jassert (found != hostOrder.end());
    return static_cast<int> (found - hostOrder.begin());
}

// What the A/B slots hold: every parameter but the power switch, in the order the slot maps keep
// them (sorted as juce::String compares), which is also the order a saved state writes them in.
inline std::vector<juce::String> slotOrder()
{
    std::vector<juce::String> ids;

    for (const auto* id : hostOrder)
        if (juce::String (id) != "power")
            ids.emplace_back (id);

    std::sort (ids.begin(), ids.end());
    return ids;
}

template <typename Processor>
juce::RangedAudioParameter& param (Processor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

// Sets a parameter in its own units, as a host or a knob would (with host notification).
template <typename Processor>
void setPlain (Processor& p, const juce::String& id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

template <typename Processor>
float plain (Processor& p, const juce::String& id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Stores a raw value straight into the atomic the audio thread reads, bypassing the parameter
// (no snapping to its interval, no notification): what the signal-chain tests drive.
template <typename Processor>
void setRaw (Processor& p, const juce::String& id, float value)
{
    p.parameters.getRawParameterValue (id)->store (value);
}
} // namespace ParameterTestHelpers
