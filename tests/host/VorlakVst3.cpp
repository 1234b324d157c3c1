/*
 * Finds, scans and opens the VST3 bundle at the path compiled in as VORLAK_VST3_BUNDLE. Each
 * failure is reported through ADD_FAILURE and returns null, so the calling test decides whether to
 * stop. loadVorlakVst3 opens the bundle from the description that describeVorlakVst3 scans.
 */
#include "VorlakVst3.h"

juce::File getVorlakVst3Bundle()
{
    return juce::File (VORLAK_VST3_BUNDLE);
}

std::unique_ptr<juce::PluginDescription> describeVorlakVst3()
{
    const auto bundle = getVorlakVst3Bundle();

    // A VST3 bundle is a directory, so a missing build is caught here with its path, before any
    // scan.
    if (! bundle.isDirectory())
    {
        ADD_FAILURE() << "VST3 bundle not found: " << bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    // A scan finding zero or several plug-ins both fail.
    if (found.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << bundle.getFullPathName() << ", the scan found " << found.size();
        return {};
    }

    // removeAndReturn takes the description out of the OwnedArray, so the unique_ptr becomes its
    // only owner.
    return std::unique_ptr<juce::PluginDescription> (found.removeAndReturn (0));
}

std::unique_ptr<juce::AudioPluginInstance> loadVorlakVst3 (double sampleRate, int blockSize)
{
    const auto description = describeVorlakVst3();

    if (description == nullptr)
        return {};

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "the VST3 host could not open " << description->fileOrIdentifier << ": " << error;

    return instance;
}
