#include "../ParameterTestHelpers.h"
#include "WidgetTestSupport.h"

#include "engine/SideChainEq.h"
#include "engine/TamskAudioProcessor.h"
#include "ui/SidechainEQGraph.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using WidgetTest::coloursNear;

namespace
{
const juce::Colour curveBlue { 0xff2fb6ff };

struct Settings
{
    float cutoffHz, boostCutDb, frequencyHz, bandwidthOct;
};

// The response level the detector's own equaliser has at 48 kHz, clamped to the display's axis.
float engineLevelDb (const Settings& s, double frequencyHz)
{
    SideChainEq eq;
    eq.sampleRate = 48000.0;
    eq.cutoffHz = s.cutoffHz;
    eq.boostCutDb = s.boostCutDb;
    eq.frequencyHz = s.frequencyHz;
    eq.bandwidthOct = s.bandwidthOct;
    eq.updateCoefficients();

    auto magnitude = 1.0;
    if (! eq.highPassBypassed)
        magnitude *= eq.highPass.coefficients->getMagnitudeForFrequency (frequencyHz, 48000.0);
    if (! eq.peakFlat)
        magnitude *= eq.peak.coefficients->getMagnitudeForFrequency (frequencyHz, 48000.0);

    return juce::jlimit (-18.0f, 18.0f, juce::Decibels::gainToDecibels (static_cast<float> (magnitude), -36.0f));
}

// The graph at the editor's default size, 221 x 93: plot 219 x 91, bottom edge at 92.
struct EqGraphFixture : ::testing::Test
{
    EqGraphFixture() { graph->setBounds (0, 0, 221, 93); }

    void set (const char* id, float value) { ParameterTestHelpers::setPlain (processor, id, value); }

    void apply (const Settings& s)
    {
        set ("scCutoff", s.cutoffHz);
        set ("scBoostCut", s.boostCutDb);
        set ("scFrequency", s.frequencyHz);
        set ("scBandwidth", s.bandwidthOct);
    }

    Settings current() const
    {
        const auto& p = processor.parameters;
        return { p.getRawParameterValue ("scCutoff")->load(), p.getRawParameterValue ("scBoostCut")->load(),
                 p.getRawParameterValue ("scFrequency")->load(), p.getRawParameterValue ("scBandwidth")->load() };
    }

    TamskAudioProcessor processor;
    std::unique_ptr<SidechainEQGraph> graph = std::make_unique<SidechainEQGraph> (processor.parameters);
};
} // namespace

//==============================================================================
TEST_F (EqGraphFixture, SideChainParametersPostOneUpdateOthersNone)
{
    for (const auto* id : { "scCutoff", "scBoostCut", "scFrequency", "scBandwidth" })
    {
        SCOPED_TRACE (id);
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.25f : 0.75f);
        EXPECT_TRUE (graph->isRefreshPending());

        WidgetTest::dispatchPendingMessages();
        EXPECT_FALSE (graph->isRefreshPending());
    }

    set ("ratio", 3.0f);
    set ("attack", 10.0f);
    EXPECT_FALSE (graph->isRefreshPending());
}

TEST_F (EqGraphFixture, DestroyedGraphIsNoLongerCalled)
{
    set ("scCutoff", 100.0f);
    ASSERT_TRUE (graph->isRefreshPending());
    graph.reset();

    // A listener left behind would be called on freed memory here (AddressSanitizer reports it),
    // and the pending update was cancelled with the graph.
    apply ({ 200.0f, 6.0f, 1000.0f, 1.0f });
    WidgetTest::dispatchPendingMessages();

    // A new graph on the same state registers afresh.
    graph = std::make_unique<SidechainEQGraph> (processor.parameters);
    set ("scCutoff", 300.0f);
    EXPECT_TRUE (graph->isRefreshPending());
}

TEST_F (EqGraphFixture, CurveMatchesTheEnginesDesigns)
{
    const Settings cases[] = {
        { 20.0f, 0.0f, 650.0f, 1.8f }, // defaults: flat
        { 20.1f, 0.0f, 650.0f, 1.8f }, // the first cutoff step already filters
        { 300.0f, 0.0f, 650.0f, 1.8f },
        { 20.0f, 6.0f, 1000.0f, 1.0f },
        { 120.0f, -12.0f, 200.0f, 0.5f },
        { 640.0f, 18.0f, 12000.0f, 5.4f },
        { 20.0f, 18.0f, 650.0f, 1.8f },
        { 20.0f, -18.0f, 650.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        apply (c);
        const auto s = current();
        for (const double f : { 20.0, 45.0, 100.0, 650.0, 1000.0, 4000.0, 12000.0, 20000.0 })
        {
            SCOPED_TRACE (juce::String (s.cutoffHz) + " Hz, " + juce::String (s.boostCutDb) + " dB at " + juce::String (f));
            EXPECT_NEAR (graph->getResponseDb (f), engineLevelDb (s, f), 1.0e-4f);
        }
    }

    // The activity thresholds: the default cutoff draws no high-pass, the next step does; any
    // boost or cut of at least 0.01 dB activates the peak filter (and its marker).
    apply ({ 20.0f, 0.0f, 650.0f, 1.8f });
    EXPECT_EQ (graph->getResponseDb (20.0), 0.0f);
    EXPECT_FALSE (graph->isPeakActive());
    set ("scCutoff", 20.1f);
    EXPECT_NEAR (graph->getResponseDb (20.1), -3.0f, 0.1f);

    for (const auto db : { 0.01f, -0.01f })
    {
        set ("scBoostCut", db);
        EXPECT_TRUE (graph->isPeakActive()) << db;
    }
}

TEST_F (EqGraphFixture, AxesPutTheLevelRangeAndFrequencyDecadesWhereTheyBelong)
{
    // +18 dB at y = 5, 0 dB at the centre, -18 dB 18 px above the bottom edge; beyond is clamped.
    EXPECT_FLOAT_EQ (graph->levelToY (18.0f), 5.0f);
    EXPECT_FLOAT_EQ (graph->levelToY (0.0f), 39.5f);
    EXPECT_FLOAT_EQ (graph->levelToY (-18.0f), 74.0f);
    EXPECT_FLOAT_EQ (graph->levelToY (40.0f), 5.0f);
    EXPECT_FLOAT_EQ (graph->levelToY (-36.0f), 74.0f);

    EXPECT_FLOAT_EQ (graph->frequencyToX (20.0), 1.0f);
    EXPECT_FLOAT_EQ (graph->frequencyToX (5.0), 1.0f);
    EXPECT_NEAR (graph->frequencyToX (20000.0), 220.0f, 1.0e-3f);
    EXPECT_NEAR ((graph->frequencyToX (12000.0) - 1.0f) / 219.0f, 0.926f, 1.0e-3f);

    // A full boost peaks at the top of the axis, a full cut at its bottom.
    apply ({ 20.0f, 18.0f, 650.0f, 1.8f });
    EXPECT_NEAR (graph->levelToY (graph->getResponseDb (650.0)), 5.0f, 0.01f);
    set ("scBoostCut", -18.0f);
    EXPECT_NEAR (graph->levelToY (graph->getResponseDb (650.0)), 74.0f, 0.01f);
}

TEST_F (EqGraphFixture, DrawsTheCurveAndTheMarkerOnlyWhenThePeakIsActive)
{
    // Defaults: a flat line at 0 dB (y 39.5) and no marker.
    auto image = WidgetTest::render (*graph);
    const auto onCurve = image.getPixelAt (90, 39);
    EXPECT_GT (onCurve.getBlue(), 200);
    EXPECT_GT (onCurve.getBlue(), onCurve.getRed() + 100);
    EXPECT_TRUE (coloursNear (image.getPixelAt (90, 20), juce::Colour (0x80121417), 2));

    const auto markerX = static_cast<int> (graph->frequencyToX (1000.0));
    const auto markerY = static_cast<int> (graph->levelToY (6.0f));
    EXPECT_FALSE (coloursNear (image.getPixelAt (markerX, markerY), curveBlue, 20));

    // +6 dB at 1 kHz: the marker's centre is the opaque curve blue.
    apply ({ 20.0f, 6.0f, 1000.0f, 1.0f });
    image = WidgetTest::render (*graph);
    EXPECT_TRUE (coloursNear (image.getPixelAt (markerX, markerY), curveBlue, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (markerX, markerY - 1), curveBlue, 3));
}

// The graph reads the raw values as the detector does, and like it takes a parameter's default
// for a NaN or an infinity seen in the instant before the processor takes it back: the curve and
// the marker are those of the default, never a curve made from NaN.
TEST_F (EqGraphFixture, ANonFiniteValueDrawsAsTheDefault)
{
    struct Case
    {
        const char* id;
        float defaultValue;
    };
    const Case cases[] = { { "scCutoff", 20.0f }, { "scBoostCut", 0.0f }, { "scFrequency", 650.0f }, { "scBandwidth", 1.8f } };
    const Settings busy { 150.0f, 9.0f, 2000.0f, 1.0f }; // both filters active, so every value counts

    for (const auto& c : cases)
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (juce::String (c.id) + " = " + juce::String (bad));
            apply (busy);
            ParameterTestHelpers::setRaw (processor, c.id, c.defaultValue);
            const auto expected = WidgetTest::render (*graph);
            const auto expectedLevel = graph->getResponseDb (2000.0);

            ParameterTestHelpers::setRaw (processor, c.id, bad);
            EXPECT_EQ (graph->getResponseDb (2000.0), expectedLevel);
            EXPECT_TRUE (WidgetTest::imagesEqual (WidgetTest::render (*graph), expected));
        }
}
