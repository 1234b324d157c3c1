#include "TamskAudioProcessor.h"

#include "FiniteParameter.h"
#include "ParamIDs.h"
#include "SavedStateReader.h"
#include "StoredNumber.h"

#include <cmath>
#include <utility>

namespace
{
constexpr const char* abCompareType = "AB_COMPARE";
constexpr const char* usingSlotBProperty = "usingSlotB";
constexpr const char* parameterStateType = "PARAMETERS";
constexpr const char* parameterIdProperty = "id";
constexpr const char* parameterValueProperty = "value";

// Copies the live normalised value of every A/B parameter into the slot, never a non-finite one.
void storeLiveValues (juce::AudioProcessorValueTreeState& state, std::map<juce::String, float>& slot)
{
    for (const auto& id : TamskAudioProcessor::getABParameterIDs())
        if (auto* parameter = state.getParameter (id))
            slot[id] = finiteValueOf (*parameter);
}

// A slot entry from a saved state, read like a parameter value: a number is kept within 0 to 1, and
// anything that is not a finite number stands for the parameter's default.
void readSlotEntry (const juce::ValueTree& ab, const juce::String& propertyName, const juce::RangedAudioParameter& parameter,
                    std::map<juce::String, float>& slot)
{
    if (! ab.hasProperty (propertyName))
        return;

    const auto value = StoredNumber::readFinite (ab.getProperty (propertyName));
    slot[parameter.paramID] = value.has_value() ? static_cast<float> (juce::jlimit (0.0, 1.0, *value))
                                                : parameter.getDefaultValue();
}

struct SavedSlots
{
    std::map<juce::String, float> slotA, slotB;
    bool usingSlotB = false;
};

// Both slots and the flag as a state holds them: empty slots and slot A when it has no A/B child.
SavedSlots readSavedSlots (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    SavedSlots slots;
    const auto ab = tree.getChildWithName (abCompareType);

    if (! ab.isValid())
        return slots;

    slots.usingSlotB = static_cast<bool> (ab.getProperty (usingSlotBProperty, false));

    for (const auto& id : TamskAudioProcessor::getABParameterIDs())
    {
        if (auto* parameter = state.getParameter (id))
        {
            readSlotEntry (ab, "A_" + id, *parameter, slots.slotA);
            readSlotEntry (ab, "B_" + id, *parameter, slots.slotB);
        }
    }

    return slots;
}

// The child the parameter state will take each parameter's value from (the last one with its "id",
// as AudioProcessorValueTreeState connects them), ignoring the A/B child that is removed first.
std::map<juce::String, juce::ValueTree> findParameterChildren (const juce::ValueTree& tree,
                                                               juce::AudioProcessorValueTreeState& state)
{
    std::map<juce::String, juce::ValueTree> children;

    for (const auto& child : tree)
    {
        if (child.hasType (abCompareType))
            continue;

        const auto id = child.getProperty (parameterIdProperty).toString();

        if (state.getParameter (id) != nullptr)
            children[id] = child;
    }

    return children;
}

// A state cut short still reads as a smaller tree, and a tree that lacks a parameter would save back
// without it, so only a parameter tree with a value for every parameter is taken.
bool holdsEveryParameter (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state,
                          const juce::Array<juce::AudioProcessorParameter*>& allParameters)
{
    if (! tree.hasType (parameterStateType))
        return false;

    const auto children = findParameterChildren (tree, state);

    for (auto* parameter : allParameters)
    {
        const auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr)
            return false;

        const auto found = children.find (withId->paramID);

        if (found == children.end() || ! found->second.hasProperty (parameterValueProperty))
            return false;
    }

    return true;
}

// Rewrites every parameter value that is not a number within the parameter's range: a number out of
// range is clamped, a value that is not a finite number at all becomes the default.
void sanitiseParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& state)
{
    for (auto child : tree)
    {
        if (child.hasType (abCompareType) || ! child.hasProperty (parameterValueProperty))
            continue;

        auto* parameter = state.getParameter (child.getProperty (parameterIdProperty).toString());

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto stored = child.getProperty (parameterValueProperty);
        const auto number = StoredNumber::readFinite (stored);
        const auto safe = number.has_value() ? juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), *number)
                                             : static_cast<double> (range.convertFrom0to1 (parameter->getDefaultValue()));

        // Removed first: a value tree keeps a double that differs from the new one by less than
        // the double's epsilon (a value a hair below 0 would stay, out of range).
        if (! stored.isDouble() || ! number.has_value() || ! juce::exactlyEqual (safe, *number))
        {
            child.removeProperty (parameterValueProperty, nullptr);
            child.setProperty (parameterValueProperty, static_cast<float> (safe), nullptr);
        }
    }
}

// Writes the slot's values into a copy of the parameter tree, in the parameters' own units as the
// parameter state writes them.
void writeSlotValues (juce::ValueTree& tree, const std::map<juce::String, float>& slot,
                      juce::AudioProcessorValueTreeState& state)
{
    for (auto& [id, child] : findParameterChildren (tree, state))
        if (const auto entry = slot.find (id); entry != slot.end())
            child.setProperty (parameterValueProperty, state.getParameter (id)->convertFrom0to1 (entry->second), nullptr);
}
} // namespace

const std::vector<juce::String>& TamskAudioProcessor::getABParameterIDs()
{
    static const std::vector<juce::String> ids { ParamIDs::inputDrive, ParamIDs::ratio, ParamIDs::attack,
                                                 ParamIDs::release, ParamIDs::output, ParamIDs::clipDrive,
                                                 ParamIDs::clipStageOn, ParamIDs::softKnee, ParamIDs::colour,
                                                 ParamIDs::scCutoff, ParamIDs::scBoostCut, ParamIDs::scFrequency,
                                                 ParamIDs::scBandwidth, ParamIDs::limit };
    return ids;
}

bool TamskAudioProcessor::isUsingSlotB() const
{
    const juce::ScopedLock lock (abSlotLock);
    return usingSlotB;
}

void TamskAudioProcessor::refreshSavedParameterTree()
{
    // As the parameter state flushes its tree: a stored value that is only a rounding step away from
    // the live one stays, so that saving a restored state gives back the same bytes. A raw value
    // caught non-finite in the instant before its parameter puts it right stands for the parameter's
    // last finite value.
    for (auto& [id, child] : findParameterChildren (savedParameterTree, parameters))
    {
        auto live = parameters.getRawParameterValue (id)->load();

        if (! std::isfinite (live))
        {
            const auto* parameter = parameters.getParameter (id);
            live = parameter->convertFrom0to1 (finiteValueOf (*parameter));
        }

        if (! juce::approximatelyEqual (static_cast<float> (child.getProperty (parameterValueProperty)), live))
            child.setProperty (parameterValueProperty, live, nullptr);
    }
}

void TamskAudioProcessor::toggleABSlot()
{
    juce::uint64 generation = 0;

    {
        const juce::ScopedLock lock (abSlotLock);

        if (applyingValues)
            return;

        // A save made while this switch applies its slot writes the slot's values over this tree,
        // and the tree's own for "power", which no slot holds: bring it up to date first.
        refreshSavedParameterTree();

        auto& current = usingSlotB ? slotB : slotA;
        storeLiveValues (parameters, current);

        usingSlotB = ! usingSlotB;
        auto& target = usingSlotB ? slotB : slotA;

        // The first switch into a slot that was never filled keeps the sound: it starts as a copy.
        if (target.empty())
            target = current;

        valuesToApply.clear();

        for (const auto& [id, value] : target)
            if (auto* parameter = parameters.getParameter (id))
                valuesToApply.push_back ({ parameter, value, false });

        slotBeingApplied = target;
        applyingValues = true;
        generation = ++slotGeneration;
    }

    applyValues (generation);
    activeSlotChanges.sendChangeMessage();
}

void TamskAudioProcessor::applyValues (juce::uint64 generation)
{
    size_t next = 0;

    for (;;)
    {
        ValueToApply entry;

        {
            const juce::ScopedLock lock (abSlotLock);

            // A restore made meanwhile (from inside the calls below or on another thread) replaced the
            // values: its setting wins, and the rest of the former one is dropped.
            if (slotGeneration != generation)
            {
                generation = slotGeneration;
                next = 0;
            }

            if (next == valuesToApply.size())
            {
                valuesToApply.clear();
                slotBeingApplied.clear();
                applyingValues = false;
                return;
            }

            entry = valuesToApply[next++];
        }

        // The host hears each value from inside setValueNotifyingHost, so no lock of ours is held here.
        auto& parameter = *entry.parameter;

        if (! entry.fromSavedState)
            parameter.setValueNotifyingHost (entry.value);
        else if (! juce::approximatelyEqual (entry.value, parameters.getRawParameterValue (parameter.paramID)->load()))
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (entry.value));
    }
}

void TamskAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    juce::ValueTree ab { abCompareType };
    std::map<juce::String, float> switchValues;

    {
        const juce::ScopedLock lock (abSlotLock);

        // While values are being applied the live ones are half of one setting and half of another:
        // the slots are written as stored and the parameters as the setting being applied.
        if (! applyingValues)
        {
            refreshSavedParameterTree();
            storeLiveValues (parameters, usingSlotB ? slotB : slotA);
        }

        state = savedParameterTree.createCopy();
        switchValues = slotBeingApplied;

        // A new tree without listeners: setting its properties calls nothing.
        ab.setProperty (usingSlotBProperty, usingSlotB, nullptr);

        for (const auto& [id, value] : slotA)
            ab.setProperty ("A_" + id, static_cast<double> (value), nullptr);

        for (const auto& [id, value] : slotB)
            ab.setProperty ("B_" + id, static_cast<double> (value), nullptr);
    }

    writeSlotValues (state, switchValues, parameters);
    state.appendChild (ab, nullptr);

    // Appends to what the block already holds; the block is trimmed to the written end on close.
    juce::MemoryOutputStream stream (destData, true);
    state.writeToStream (stream);
}

void TamskAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only states well below the reading limit are taken, so that what is saved back (with the slots
    // added and values rewritten as numbers) always reads again.
    if (sizeInBytes <= 0 || static_cast<size_t> (sizeInBytes) > SavedStateReader::maxStateBytes / 2)
        return;

    auto tree = SavedStateReader::readTree (data, static_cast<size_t> (sizeInBytes));

    if (! tree.isValid() || ! holdsEveryParameter (tree, parameters, getParameters()))
        return;

    auto restored = readSavedSlots (tree, parameters);

    // The saved parameter tree never keeps an A/B child, not even a second one from a damaged state.
    for (auto ab = tree.getChildWithName (abCompareType); ab.isValid(); ab = tree.getChildWithName (abCompareType))
        tree.removeChild (ab, nullptr);

    sanitiseParameterValues (tree, parameters);

    // Each parameter takes the value of the last child with its identifier, in the children's order,
    // as the parameter state would take them from the tree.
    std::vector<ValueToApply> values;
    const auto children = findParameterChildren (tree, parameters);

    for (const auto& child : tree)
    {
        const auto id = child.getProperty (parameterIdProperty).toString();

        if (const auto found = children.find (id); found != children.end() && found->second == child)
            values.push_back ({ parameters.getParameter (id), static_cast<float> (child.getProperty (parameterValueProperty)), true });
    }

    bool applyHere = false;
    juce::uint64 generation = 0;

    {
        const juce::ScopedLock lock (abSlotLock);
        std::swap (slotA, restored.slotA);
        std::swap (slotB, restored.slotB);
        usingSlotB = restored.usingSlotB;
        savedParameterTree = tree;

        // While a switch or another restore is applying values (this call may come from inside it, or
        // from another thread), that call takes these values over at its next one.
        std::swap (valuesToApply, values);
        slotBeingApplied.clear();
        generation = ++slotGeneration;
        applyHere = ! std::exchange (applyingValues, true);
    }

    if (applyHere)
        applyValues (generation);

    activeSlotChanges.sendChangeMessage();
}
