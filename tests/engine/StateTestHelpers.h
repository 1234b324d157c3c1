#pragma once

#include "../ParameterTestHelpers.h"
#include "engine/TamskAudioProcessor.h"

#include <map>
#include <vector>

// Helpers shared by the A/B and saved-state tests.
namespace StateTestHelpers
{
inline juce::MemoryBlock save (TamskAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (TamskAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

inline juce::ValueTree parse (const juce::MemoryBlock& block)
{
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

inline juce::MemoryBlock toBlock (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    stream.flush();
    return block;
}

using ParameterTestHelpers::param;
using ParameterTestHelpers::plain;
using ParameterTestHelpers::setPlain;

// A processor far from its defaults: power off, slot B active, both slots different, and live
// values changed since the switch.
inline void makeBusy (TamskAudioProcessor& p)
{
    setPlain (p, "inputDrive", 12.5f);
    setPlain (p, "ratio", 8.0f);
    setPlain (p, "power", 0.0f);
    p.toggleABSlot();
    setPlain (p, "attack", 0.5f);
    setPlain (p, "clipStageOn", 1.0f);
    setPlain (p, "scBandwidth", 4.2f);
}

// Everything a save carries: the normalised value of all fifteen parameters, both slots, the flag.
struct Snapshot
{
    std::map<juce::String, float> values;
    std::map<juce::String, float> slotA, slotB;
    bool usingSlotB = false;

    bool operator== (const Snapshot&) const = default;
};

inline Snapshot snapshot (TamskAudioProcessor& p)
{
    Snapshot s;

    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            s.values[withId->paramID] = parameter->getValue();

    s.slotA = p.slotA;
    s.slotB = p.slotB;
    s.usingSlotB = p.usingSlotB;
    return s;
}

// Every parameter holds a number inside its range, and every slot entry lies in 0 to 1.
inline bool everythingInRange (TamskAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();

        if (! (value >= 0.0f && value <= 1.0f))
            return false;

        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            const auto raw = p.parameters.getRawParameterValue (ranged->paramID)->load();

            if (! (raw >= range.start && raw <= range.end))
                return false;
        }
    }

    for (const auto* slot : { &p.slotA, &p.slotB })
        for (const auto& [id, value] : *slot)
            if (! (value >= 0.0f && value <= 1.0f))
                return false;

    return true;
}
} // namespace StateTestHelpers
