#include "TamskAudioProcessor.h"

#include "ParamIDs.h"
#include "SavedStateReader.h"

#include <cmath>

namespace
{
constexpr const char* abCompareType = "AB_COMPARE";
constexpr const char* usingSlotBProperty = "usingSlotB";
constexpr const char* parameterStateType = "PARAMETERS";
constexpr const char* parameterIdProperty = "id";
constexpr const char* parameterValueProperty = "value";

// Copies the live normalised value of every A/B parameter into the slot.
void storeLiveValues (juce::AudioProcessorValueTreeState& state, std::map<juce::String, float>& slot)
{
    for (const auto& id : TamskAudioProcessor::getABParameterIDs())
        if (auto* parameter = state.getParameter (id))
            slot[id] = parameter->getValue();
}

// A slot entry from a saved state: kept within 0 to 1, dropped when it is not a number.
void readSlotEntry (const juce::ValueTree& ab, const juce::String& propertyName, const juce::String& id,
                    std::map<juce::String, float>& slot)
{
    if (! ab.hasProperty (propertyName))
        return;

    const auto value = static_cast<double> (ab.getProperty (propertyName));

    if (! std::isnan (value))
        slot[id] = static_cast<float> (juce::jlimit (0.0, 1.0, value));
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

// Taking a tree that lacks a parameter would reset that parameter to its default (a state cut short
// still reads as a smaller tree), so only a parameter tree with a value for every parameter is taken.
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

// Rewrites every parameter value that is not a number within the parameter's range: a value out of
// range is clamped, one that is not a number at all becomes the default (never passed on as NaN).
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
        const auto value = static_cast<double> (stored);
        const auto safe = std::isnan (value) ? static_cast<double> (range.convertFrom0to1 (parameter->getDefaultValue()))
                                             : juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value);

        if (! stored.isDouble() || ! juce::exactlyEqual (safe, value))
            child.setProperty (parameterValueProperty, static_cast<float> (safe), nullptr);
    }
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

void TamskAudioProcessor::toggleABSlot()
{
    const juce::ScopedLock lock (abSlotLock);

    auto& current = usingSlotB ? slotB : slotA;
    storeLiveValues (parameters, current);

    usingSlotB = ! usingSlotB;
    auto& target = usingSlotB ? slotB : slotA;

    // The first switch into a slot that was never filled keeps the sound: it starts as a copy.
    if (target.empty())
        target = current;

    for (const auto& [id, value] : target)
        if (auto* parameter = parameters.getParameter (id))
            parameter->setValueNotifyingHost (value);
}

void TamskAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (abSlotLock);

    auto state = parameters.copyState();
    storeLiveValues (parameters, usingSlotB ? slotB : slotA);

    juce::ValueTree ab { abCompareType };
    ab.setProperty (usingSlotBProperty, usingSlotB, nullptr);

    for (const auto& [id, value] : slotA)
        ab.setProperty ("A_" + id, static_cast<double> (value), nullptr);

    for (const auto& [id, value] : slotB)
        ab.setProperty ("B_" + id, static_cast<double> (value), nullptr);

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

    const juce::ScopedLock lock (abSlotLock);

    slotA.clear();
    slotB.clear();
    usingSlotB = false;

    if (const auto ab = tree.getChildWithName (abCompareType); ab.isValid())
    {
        usingSlotB = static_cast<bool> (ab.getProperty (usingSlotBProperty, false));

        for (const auto& id : getABParameterIDs())
        {
            readSlotEntry (ab, "A_" + id, id, slotA);
            readSlotEntry (ab, "B_" + id, id, slotB);
        }
    }

    // The parameter state never keeps an A/B child, not even a second one from a damaged state.
    for (auto ab = tree.getChildWithName (abCompareType); ab.isValid(); ab = tree.getChildWithName (abCompareType))
        tree.removeChild (ab, nullptr);

    sanitiseParameterValues (tree, parameters);
    parameters.replaceState (tree);
}
