#include "NonFiniteValueRestorer.h"

#include "FiniteParameter.h"

#include <cmath>

NonFiniteValueRestorer::NonFiniteValueRestorer (juce::AudioProcessor& processorToGuard)
    : processor (processorToGuard)
{
    // Looked up once: the callback may run on the audio thread.
    for (auto* parameter : processor.getParameters())
        guarded.push_back ({ parameter, dynamic_cast<const LastFiniteValue*> (parameter) });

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
