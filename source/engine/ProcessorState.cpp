#include "TamskAudioProcessor.h"

#include "ParamIDs.h"

// Placeholder until A/B compare and the full saved state land.
const juce::StringArray& TamskAudioProcessor::getABParameterIDs()
{
    static const juce::StringArray ids { ParamIDs::inputDrive, ParamIDs::ratio, ParamIDs::attack,
                                         ParamIDs::release, ParamIDs::output, ParamIDs::colour,
                                         ParamIDs::clipDrive, ParamIDs::clipStageOn, ParamIDs::softKnee,
                                         ParamIDs::scCutoff, ParamIDs::scBoostCut, ParamIDs::scFrequency,
                                         ParamIDs::scBandwidth, ParamIDs::limit };
    return ids;
}

void TamskAudioProcessor::toggleABSlot() {}

void TamskAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream stream (destData, false);
    parameters.copyState().writeToStream (stream);
}

void TamskAudioProcessor::setStateInformation (const void*, int) {}
