/*
 * Builds the processor's fifteen parameters, each a FiniteParameter, so a NaN or infinity handed
 * in is put back to its last finite value. Float parameters go through makeFloat with range, step,
 * skew, default and unit label, and switches go through makeBool. The ratio is a choice over
 * RatioTable's names. The order they are pushed here is the order the layout hands them on in.
 */
#include "TamskAudioProcessor.h"

#include "FiniteParameter.h"
#include "ParamIDs.h"
#include "ParameterDefaults.h"
#include "RatioTable.h"

namespace
{
// A skew below 1 gives more of the control's travel to the low end. Attack's 0.3 puts its midpoint
// at 0.05 + 39.95 * 0.5^(1/0.3), about 4 ms.
std::unique_ptr<FiniteFloatParameter> makeFloat (const char* id, const char* name,
                                                 float start, float end, float interval, float skew,
                                                 float defaultValue, const char* label)
{
    return std::make_unique<FiniteFloatParameter> (juce::ParameterID { id, ParamIDs::versionHint },
                                                   name,
                                                   juce::NormalisableRange<float> (start, end, interval, skew),
                                                   defaultValue,
                                                   juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<FiniteBoolParameter> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<FiniteBoolParameter> (juce::ParameterID { id, ParamIDs::versionHint },
                                                  name, defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TamskAudioProcessor::createParameterLayout()
{
    juce::StringArray ratioChoices;
    // Names are added in the table's order, so choice index i names the table's entry i, which
    // RatioTable::ratioForRawValue reads back from the raw value.
    for (auto* choice : RatioTable::choiceNames)
        ratioChoices.add (choice);

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.push_back (makeFloat (ParamIDs::inputDrive, "Input", -36.0f, 36.0f, 0.01f, 1.0f, ParameterDefaults::inputDriveDb, "dB"));
    params.push_back (std::make_unique<FiniteChoiceParameter> (juce::ParameterID { ParamIDs::ratio, ParamIDs::versionHint },
                                                               "Ratio", ratioChoices, RatioTable::defaultIndex));
    params.push_back (makeFloat (ParamIDs::attack, "Attack", 0.05f, 40.0f, 0.001f, 0.3f, ParameterDefaults::attackMs, "ms"));
    params.push_back (makeFloat (ParamIDs::release, "Release", 50.0f, 3000.0f, 0.1f, 0.3f, ParameterDefaults::releaseMs, "ms"));
    params.push_back (makeFloat (ParamIDs::output, "Output", -36.0f, 36.0f, 0.01f, 1.0f, ParameterDefaults::outputDb, "dB"));
    params.push_back (makeFloat (ParamIDs::colour, "Colour", 0.0f, 100.0f, 0.1f, 1.0f, ParameterDefaults::colourPercent, "%"));
    params.push_back (makeFloat (ParamIDs::clipDrive, "Clip Drive", 0.0f, 24.0f, 0.01f, 1.0f, ParameterDefaults::clipDriveDb, "dB"));
    params.push_back (makeBool (ParamIDs::clipStageOn, "Clip Stage", ParameterDefaults::clipStageOn));
    params.push_back (makeBool (ParamIDs::softKnee, "Soft", ParameterDefaults::softKnee));
    // Cutoff's skew of 0.35 puts its midpoint near 106 Hz, out of 20 to 640.
    params.push_back (makeFloat (ParamIDs::scCutoff, "Cutoff", 20.0f, 640.0f, 0.1f, 0.35f, ParameterDefaults::scCutoffHz, "Hz"));
    params.push_back (makeFloat (ParamIDs::scBoostCut, "Boost/Cut", -18.0f, 18.0f, 0.01f, 1.0f, ParameterDefaults::scBoostCutDb, "dB"));
    params.push_back (makeFloat (ParamIDs::scFrequency, "Frequency", 40.0f, 12000.0f, 1.0f, 0.3f, ParameterDefaults::scFrequencyHz, "Hz"));
    params.push_back (makeFloat (ParamIDs::scBandwidth, "BW", 0.1f, 5.4f, 0.01f, 1.0f, ParameterDefaults::scBandwidthOct, "oct"));
    // Power defaults on; when it is off, processBlock leaves the audio unprocessed.
    params.push_back (makeBool (ParamIDs::power, "Power", ParameterDefaults::power));
    params.push_back (makeBool (ParamIDs::limit, "Limit", ParameterDefaults::limit));

    // The layout takes ownership of each parameter from the vector.
    return { params.begin(), params.end() };
}
