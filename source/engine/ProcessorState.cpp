#include "TamskAudioProcessor.h"

#include "FiniteParameter.h"
#include "ParamIDs.h"
#include "SavedStateReader.h"
#include "StoredNumber.h"

#include <algorithm>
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

// A parameter's live value in its own units, as a saved tree holds it: the parameter's own value,
// not its raw value (which only follows once a stored value is announced), with its last finite
// value standing in for a non-finite one.
float liveValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (finiteValueOf (parameter));
}

// Whether the parameter holds a value (in its own units), to within a rounding step. A non-finite
// value it holds differs from every value a state can give.
bool holdsValue (const juce::RangedAudioParameter& parameter, float value)
{
    const auto held = parameter.getValue();
    return std::isfinite (held) && juce::approximatelyEqual (value, parameter.convertFrom0to1 (held));
}

// Stores a normalised value as a switch or a restore does: with setValue, which calls no one, the
// value becoming the parameter's last finite value too, so that a NaN a host sends before it is
// announced puts this value back and not the one it replaced.
void storeValue (juce::RangedAudioParameter& parameter, float normalised)
{
    if (auto* lastFinite = dynamic_cast<LastFiniteValue*> (&parameter))
        lastFinite->storeFiniteValue (normalised);
    else
        parameter.setValue (normalised);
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
    // the live one stays, so that saving a restored state gives back the same bytes.
    for (auto& [id, child] : findParameterChildren (savedParameterTree, parameters))
    {
        const auto live = liveValueOf (*parameters.getParameter (id));

        if (! juce::approximatelyEqual (static_cast<float> (child.getProperty (parameterValueProperty)), live))
            child.setProperty (parameterValueProperty, live, nullptr);
    }
}

void TamskAudioProcessor::queueAnnouncements (const std::vector<juce::RangedAudioParameter*>& stored)
{
    // Nothing new leaves the queue as it is: it stays non-empty for as long as a call is announcing.
    if (stored.empty())
        return;

    // The parameters still to be announced by a call that is announcing go after the new ones, once
    // each: their values were stored too, and the audio thread's raw values only follow announcements.
    // Those already announced are dropped, so the queue never holds a parameter twice, however many
    // restores arrive while it is announced.
    const std::vector<juce::RangedAudioParameter*> waiting (parametersToAnnounce.begin() + static_cast<std::ptrdiff_t> (nextToAnnounce),
                                                            parametersToAnnounce.end());
    parametersToAnnounce = stored;
    nextToAnnounce = 0;

    for (auto* parameter : waiting)
        if (std::find (stored.begin(), stored.end(), parameter) == stored.end())
            parametersToAnnounce.push_back (parameter);
}

void TamskAudioProcessor::toggleABSlot()
{
    {
        const juce::ScopedLock lock (abSlotLock);

        if (! parametersToAnnounce.empty())
            return;

        auto& current = usingSlotB ? slotB : slotA;
        storeLiveValues (parameters, current);

        usingSlotB = ! usingSlotB;
        auto& target = usingSlotB ? slotB : slotA;

        // The first switch into a slot that was never filled keeps the sound: it starts as a copy.
        if (target.empty())
            target = current;

        // Stored together, so that no save or restore ever meets half of one slot and half of the other.
        std::vector<juce::RangedAudioParameter*> stored;

        for (const auto& [id, value] : target)
        {
            if (auto* parameter = parameters.getParameter (id))
            {
                storeValue (*parameter, value);
                stored.push_back (parameter);
            }
        }

        queueAnnouncements (stored);
    }

    announceStoredValues();
    activeSlotChanges.sendChangeMessage();
}

void TamskAudioProcessor::announceStoredValues()
{
    for (;;)
    {
        juce::RangedAudioParameter* parameter = nullptr;

        {
            const juce::ScopedLock lock (abSlotLock);

            if (nextToAnnounce == parametersToAnnounce.size())
            {
                parametersToAnnounce.clear();
                nextToAnnounce = 0;
                return;
            }

            parameter = parametersToAnnounce[nextToAnnounce++];
        }

        // The host and the listeners hear the value the parameter holds now, whoever stored it: a value
        // set since the switch or the restore stored its own stands. No lock of ours is held here.
        parameter->sendValueChangedMessageToListeners (finiteValueOf (*parameter));
    }
}

void TamskAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state;
    juce::ValueTree ab { abCompareType };

    {
        const juce::ScopedLock lock (abSlotLock);

        // A switch or a restore stores all its values under this lock before it announces them, so the
        // live values are always one whole setting plus whatever was set since.
        refreshSavedParameterTree();
        storeLiveValues (parameters, usingSlotB ? slotB : slotA);

        state = savedParameterTree.createCopy();

        // A new tree without listeners: setting its properties calls nothing.
        ab.setProperty (usingSlotBProperty, usingSlotB, nullptr);

        for (const auto& [id, value] : slotA)
            ab.setProperty ("A_" + id, static_cast<double> (value), nullptr);

        for (const auto& [id, value] : slotB)
            ab.setProperty ("B_" + id, static_cast<double> (value), nullptr);
    }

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
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    const auto children = findParameterChildren (tree, parameters);

    for (const auto& child : tree)
    {
        const auto id = child.getProperty (parameterIdProperty).toString();

        if (const auto found = children.find (id); found != children.end() && found->second == child)
            values.emplace_back (parameters.getParameter (id), static_cast<float> (child.getProperty (parameterValueProperty)));
    }

    bool announceHere = false;

    {
        const juce::ScopedLock lock (abSlotLock);
        std::swap (slotA, restored.slotA);
        std::swap (slotB, restored.slotB);
        usingSlotB = restored.usingSlotB;
        savedParameterTree = tree;

        // Stored here, so that the parameters hold the state when this call returns, even where a switch
        // or another restore (this call may come from inside it, or from another thread) is announcing
        // values: that call then announces these too, and this one must not wait for it. Only a value
        // the parameter does not hold already is set, as the parameter state sets a tree's values; a
        // non-finite value stored alone is replaced whatever its last finite value.
        std::vector<juce::RangedAudioParameter*> stored;

        for (const auto& [parameter, value] : values)
        {
            if (! holdsValue (*parameter, value))
            {
                storeValue (*parameter, parameter->convertTo0to1 (value));
                stored.push_back (parameter);
            }
        }

        announceHere = parametersToAnnounce.empty();
        queueAnnouncements (stored);
    }

    if (announceHere)
        announceStoredValues();

    activeSlotChanges.sendChangeMessage();
}
