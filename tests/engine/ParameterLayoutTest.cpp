/*
 * Checks the parameter layout that a freshly built TamskAudioProcessor shows a host, so every
 * value checked is one its constructor sets. The first test checks the IDs, their order and the
 * version hints. The second checks the name, label, range and default of each float parameter
 * listed below. The third checks four switches and the ratio choice. The last checks how
 * RatioTable turns a raw choice value into an index and a ratio.
 */
#include "../ParameterTestHelpers.h"
#include "engine/RatioTable.h"
#include "engine/TamskAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One row per float parameter. start, end, interval and skew are compared field by field with the
// parameter's range, and defaultValue with both the parameter and the state's raw value.
struct ExpectedFloat
{
    const char* id;
    const char* name;
    float start, end, interval, skew, defaultValue;
    const char* label;
};

// A skew below 1 gives the lower end of a range more of the control's travel. A skew of 1 keeps
// the range linear.
const ExpectedFloat expectedFloats[] = {
    { "inputDrive", "Input", -36.0f, 36.0f, 0.01f, 1.0f, -2.29f, "dB" },
    { "attack", "Attack", 0.05f, 40.0f, 0.001f, 0.3f, 5.618f, "ms" },
    { "release", "Release", 50.0f, 3000.0f, 0.1f, 0.3f, 254.0f, "ms" },
    { "output", "Output", -36.0f, 36.0f, 0.01f, 1.0f, 6.21f, "dB" },
    { "colour", "Colour", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" },
    { "clipDrive", "Clip Drive", 0.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB" },
    { "scCutoff", "Cutoff", 20.0f, 640.0f, 0.1f, 0.35f, 20.0f, "Hz" },
    { "scBoostCut", "Boost/Cut", -18.0f, 18.0f, 0.01f, 1.0f, 0.0f, "dB" },
    { "scFrequency", "Frequency", 40.0f, 12000.0f, 1.0f, 0.3f, 650.0f, "Hz" },
    { "scBandwidth", "BW", 0.1f, 5.4f, 0.01f, 1.0f, 1.8f, "oct" },
};
} // namespace

// The expected count is hostOrder.size(), checked before the loop so that indexing expectedIds
// cannot run past its end.
TEST (ParameterLayout, HostSeesFifteenParametersInOrder)
{
    TamskAudioProcessor processor;
    const auto& expectedIds = ParameterTestHelpers::hostOrder;
    const auto& params = processor.getParameters();
    ASSERT_EQ (static_cast<size_t> (params.size()), expectedIds.size());

    for (int i = 0; i < params.size(); ++i)
    {
        // The cast yields null for a parameter that does not carry an ID, and ASSERT_NE then stops
        // the test before the pointer is used.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (expectedIds[static_cast<size_t> (i)])) << "index " << i;
        EXPECT_EQ (withId->getVersionHint(), 1) << withId->getParameterID();
    }
}

TEST (ParameterLayout, FloatParametersHaveTheirRangesDefaultsAndLabels)
{
    TamskAudioProcessor processor;

    for (const auto& e : expectedFloats)
    {
        SCOPED_TRACE (e.id);
        // The cast yields null when the ID is missing or the parameter is not a float parameter,
        // so both cases fail at the next line.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (e.id));
        ASSERT_NE (p, nullptr);
        // A length limit of 100 keeps getName from shortening the name before it is compared.
        EXPECT_EQ (p->getName (100), juce::String (e.name));
        EXPECT_EQ (p->getLabel(), juce::String (e.label));
        EXPECT_FLOAT_EQ (p->range.start, e.start);
        EXPECT_FLOAT_EQ (p->range.end, e.end);
        EXPECT_FLOAT_EQ (p->range.interval, e.interval);
        EXPECT_FLOAT_EQ (p->range.skew, e.skew);
        // With symmetricSkew false, the skew runs from the start of the range to its end rather
        // than outward from the middle.
        EXPECT_FALSE (p->range.symmetricSkew);
        // The default is checked on the parameter object and on the raw value the state hands out,
        // so the two views must agree.
        EXPECT_FLOAT_EQ (p->get(), e.defaultValue);
        EXPECT_FLOAT_EQ (*processor.parameters.getRawParameterValue (e.id), e.defaultValue);
    }
}

TEST (ParameterLayout, SwitchesAndRatioDefaults)
{
    TamskAudioProcessor processor;
    auto boolParam = [&] (const char* id) { return dynamic_cast<juce::AudioParameterBool*> (processor.parameters.getParameter (id)); };

    struct Case
    {
        const char* id;
        const char* name;
        bool defaultValue;
    };
    for (const auto& c : { Case { "clipStageOn", "Clip Stage", false }, Case { "softKnee", "Soft", false },
                           Case { "power", "Power", true }, Case { "limit", "Limit", false } })
    {
        SCOPED_TRACE (c.id);
        auto* p = boolParam (c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), juce::String (c.name));
        EXPECT_EQ (p->get(), c.defaultValue);
        EXPECT_TRUE (p->getLabel().isEmpty());
    }

    auto* ratio = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("ratio"));
    ASSERT_NE (ratio, nullptr);
    EXPECT_EQ (ratio->getName (100), juce::String ("Ratio"));
    // Index 4 is the fifth of the nine choices, which the next line confirms as "6.1:1".
    EXPECT_EQ (ratio->getIndex(), 4);
    EXPECT_EQ (ratio->getCurrentChoiceName(), juce::String ("6.1:1"));
    EXPECT_EQ (ratio->choices, (juce::StringArray { "1.1:1", "2.1:1", "3.1:1", "4.1:1", "6.1:1", "8.1:1", "10.1:1", "20.1:1", "VORLAK" }));
    EXPECT_TRUE (ratio->getLabel().isEmpty());
}

// The raw value rounds to the nearest index and is held within 0 to 8, with NaN going to 0. For
// example, 3.5 gives 4, 3.49 gives 3, -0.4 gives 0 and 8.6 gives 8. The ratio then comes from that
// index, with index 8 giving 500.
TEST (RatioTable, MapsRawValuesToRatios)
{
    struct Case
    {
        float raw;
        int index;
        float ratio;
    };
    const Case cases[] = {
        { 0.0f, 0, 1.1f },
        { 3.0f, 3, 4.1f },
        { 3.5f, 4, 6.1f },
        { 3.49f, 3, 4.1f },
        { 4.0f, 4, 6.1f },
        { 8.0f, 8, 500.0f },
        { -0.4f, 0, 1.1f },
        { -2.0f, 0, 1.1f },
        { 8.6f, 8, 500.0f },
        { 100.0f, 8, 500.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0, 1.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.raw);
        EXPECT_EQ (RatioTable::indexForRawValue (c.raw), c.index);
        EXPECT_FLOAT_EQ (RatioTable::ratioForRawValue (c.raw), c.ratio);
    }
}
