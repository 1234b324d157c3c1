#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loading the built VST3 bundle through JUCE's VST3 hosting, the way a DAW scans and opens it.
// Call these on the message thread (the test program's JUCE context). On failure they report a
// GoogleTest failure with the host's message and return null.

// The bundle that this test program was built against.
juce::File getVorlakVst3Bundle();

// What a host's plug-in scan reads from the bundle.
std::unique_ptr<juce::PluginDescription> describeVorlakVst3();

// A fresh instance of the bundle, not yet prepared.
std::unique_ptr<juce::AudioPluginInstance> loadVorlakVst3 (double sampleRate = 48000.0, int blockSize = 512);

// A fixture holding one freshly loaded instance per test; the test stops if the bundle won't load.
class HostedVorlakTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = loadVorlakVst3();
        ASSERT_NE (instance, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
