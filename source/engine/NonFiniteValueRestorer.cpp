#include "NonFiniteValueRestorer.h"

#include "FiniteParameter.h"

#include <cmath>

NonFiniteValueRestorer::NonFiniteValueRestorer (juce::AudioProcessor& processorToGuard)
    : processor (processorToGuard)
{
    // Looked up once: the callback may run on the audio thread. Every parameter exists by now and
    // keeps its last finite value (the layout makes only FiniteParameters), so the callback indexes
    // this list without a check.
    for (auto* parameter : processor.getParameters())
    {
        auto* lastFinite = dynamic_cast<LastFiniteValue*> (parameter);
        jassert (lastFinite != nullptr);

        lastFinite->listenAheadOfOthers();
        guarded.push_back ({ parameter, lastFinite });
    }

    processor.addListener (this);
}

NonFiniteValueRestorer::~NonFiniteValueRestorer()
{
    processor.removeListener (this);
}

void NonFiniteValueRestorer::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (std::isfinite (newValue))
        return;

    // Announced, not stored: a store here would write over a value another thread set meanwhile.
    const auto& entry = guarded[static_cast<size_t> (parameterIndex)];
    entry.parameter->sendValueChangedMessageToListeners (finiteValueOf (*entry.parameter, *entry.lastFinite));
}
