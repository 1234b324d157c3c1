#pragma once

#include "engine/TamskAudioProcessor.h"

// Reading and setting the processor's parameters in their own units, as a host or a knob would.
namespace ParameterTestHelpers
{
inline juce::RangedAudioParameter& param (TamskAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

inline void setPlain (TamskAudioProcessor& p, const juce::String& id, float value)
{
    auto& parameter = param (p, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

inline float plain (TamskAudioProcessor& p, const juce::String& id)
{
    auto& parameter = param (p, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}
} // namespace ParameterTestHelpers
