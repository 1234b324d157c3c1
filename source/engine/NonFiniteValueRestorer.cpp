#include "NonFiniteValueRestorer.h"

#include "FiniteParameter.h"

#include <cmath>

NonFiniteValueRestorer::NonFiniteValueRestorer (juce::AudioProcessor& processorToGuard)
    : processor (processorToGuard)
{
    // Looked up once: the callback may run on the audio thread.
    for (auto* parameter : processor.getParameters())
    {
        auto* lastFinite = dynamic_cast<LastFiniteValue*> (parameter);
        guarded.push_back ({ parameter, lastFinite });

        if (lastFinite != nullptr)
            lastFinite->listenAheadOfOthers();
    }

    processor.addListener (this);
}

NonFiniteValueRestorer::~NonFiniteValueRestorer()
{
    processor.removeListener (this);
}

void NonFiniteValueRestorer::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    if (std::isfinite (newValue) || ! juce::isPositiveAndBelow (parameterIndex, static_cast<int> (guarded.size())))
        return;

    const auto& entry = guarded[static_cast<size_t> (parameterIndex)];

    if (entry.lastFinite != nullptr)
        entry.parameter->setValueNotifyingHost (entry.lastFinite->getLastFiniteValue());
}
