/*
 * Draws the side-chain filter response on a logarithmic 20 Hz to 20 kHz axis and a ±18 dB axis. It
 * listens to the four side-chain parameters, and a change only posts an async update. The repaint
 * that follows reads the current values, builds whichever high-pass and peak designs are active,
 * and samples their combined magnitude across the axis. getResponseDb and isPeakActive use the
 * same read and the same tests, so what they report agrees with what paint draws.
 */
#include "SidechainEQGraph.h"

#include "Theme.h"

#include "engine/ParamIDs.h"
#include "engine/ParameterDefaults.h"
#include "engine/RawParameterValue.h"
#include "engine/SideChainEq.h"

#include <array>

namespace
{
// The display designs at one fixed rate, so the curve does not depend on the host's rate.
constexpr double displaySampleRate = 48000.0;
constexpr float minFrequencyHz = 20.0f;
constexpr float maxFrequencyHz = 20000.0f;
constexpr float log10MinFrequency = 1.30103f; // log10 (20)
constexpr float axisRangeDb = 18.0f;
// Points are spaced evenly in log frequency, so each decade gets the same share of the curve.
constexpr int numCurvePoints = 96;

// The constructor and destructor walk this same list, so every listener added is removed again.
const std::array<const char*, 4> listenedParameters { ParamIDs::scCutoff, ParamIDs::scBoostCut,
                                                      ParamIDs::scFrequency, ParamIDs::scBandwidth };

float normalisedFrequency (double frequencyHz) noexcept
{
    // Frequencies below 20 Hz map to 0 and those above 20 kHz map to 1; 1 kHz gives (3 - 1.30103)
    // / 3, about 0.566.
    const auto f = std::max (static_cast<float> (frequencyHz), minFrequencyHz);
    return juce::jlimit (0.0f, 1.0f, (std::log10 (f) - log10MinFrequency) / 3.0f);
}
} // namespace

SidechainEQGraph::SidechainEQGraph (juce::AudioProcessorValueTreeState& state)
    : parameterState (state)
{
    for (auto* id : listenedParameters)
        parameterState.addParameterListener (id, this);
}

SidechainEQGraph::~SidechainEQGraph()
{
    for (auto* id : listenedParameters)
        parameterState.removeParameterListener (id, this);
}

void SidechainEQGraph::parameterChanged (const juce::String&, float)
{
    // Any thread, the audio thread included: only post the update.
    triggerAsyncUpdate();
}

void SidechainEQGraph::handleAsyncUpdate()
{
    // Several changes made before the message thread runs collapse into one callback and one
    // repaint.
    repaint();
}

SidechainEQGraph::Settings SidechainEQGraph::readSettings() const
{
    // The default also stands in for a NaN or an infinity, as it does in the detector.
    const auto read = [this] (const char* id, float fallback) {
        // getRawParameterValue returns null for an unknown ID, and then the default is used as
        // well.
        const auto* value = parameterState.getRawParameterValue (id);
        return value != nullptr ? RawParameterValue::finiteOr (value->load(), fallback) : fallback;
    };

    return { read (ParamIDs::scCutoff, ParameterDefaults::scCutoffHz), read (ParamIDs::scBoostCut, ParameterDefaults::scBoostCutDb),
             read (ParamIDs::scFrequency, ParameterDefaults::scFrequencyHz), read (ParamIDs::scBandwidth, ParameterDefaults::scBandwidthOct) };
}

SidechainEQGraph::Designs SidechainEQGraph::makeDesigns (const Settings& s)
{
    // Same activity tests as the detector's equaliser; no design for an inactive filter.
    Designs designs;

    // Frequencies are clamped to the axis before design; at the 48 kHz display rate, 20 kHz also
    // stays under the 24 kHz Nyquist frequency.
    if (s.cutoffHz > SideChainEq::highPassBypassHz)
        designs.highPass = SideChainEq::makeHighPassDesign (displaySampleRate,
                                                            juce::jlimit (minFrequencyHz, maxFrequencyHz, s.cutoffHz));

    if (std::abs (s.boostCutDb) >= SideChainEq::flatGainDb)
        designs.peak = SideChainEq::makePeakDesign (displaySampleRate,
                                                    juce::jlimit (minFrequencyHz, maxFrequencyHz, s.frequencyHz),
                                                    s.boostCutDb, s.bandwidthOct);

    return designs;
}

float SidechainEQGraph::levelFor (const Designs& designs, double frequencyHz)
{
    // The filters are in series, so their magnitudes multiply; with no active design the curve is
    // flat at 0 dB.
    auto magnitude = 1.0;

    if (designs.highPass != nullptr)
        magnitude *= designs.highPass->getMagnitudeForFrequency (frequencyHz, displaySampleRate);

    if (designs.peak != nullptr)
        magnitude *= designs.peak->getMagnitudeForFrequency (frequencyHz, displaySampleRate);

    // A zero magnitude reads as -36 dB instead of minus infinity, and then clamps to -18 like
    // anything below the axis; a magnitude of 0.5 gives about -6.02 dB.
    const auto db = juce::Decibels::gainToDecibels (static_cast<float> (magnitude), -36.0f);
    return juce::jlimit (-axisRangeDb, axisRangeDb, db);
}

float SidechainEQGraph::getResponseDb (double frequencyHz) const
{
    // The designs are rebuilt on each call from the live parameter values; nothing is kept between
    // calls.
    return levelFor (makeDesigns (readSettings()), frequencyHz);
}

bool SidechainEQGraph::isPeakActive() const
{
    // Uses the same gain test that makeDesigns uses to decide whether a peak design is built.
    return std::abs (readSettings().boostCutDb) >= SideChainEq::flatGainDb;
}

float SidechainEQGraph::frequencyToX (double frequencyHz) const noexcept
{
    // The plot is inset 1 px on each side: a 302 px wide graph gives a 300 px plot, which puts 1
    // kHz at about x = 170.9.
    const auto plotWidth = static_cast<float> (std::max (getWidth() - 2, 0));
    return 1.0f + plotWidth * normalisedFrequency (frequencyHz);
}

float SidechainEQGraph::levelToY (float levelDb) const noexcept
{
    // +18 dB at y = 5, -18 dB at 18 px above the plot's bottom (room for the labels).
    const auto bottom = 1.0f + static_cast<float> (std::max (getHeight() - 2, 0));
    // With height 102, bottom is 101, centreY is 44 and halfRange is 39, so +18 dB lands at 5, 0
    // dB at 44 and -18 dB at 83.
    const auto centreY = (bottom - 18.0f + 5.0f) / 2.0f;
    const auto halfRange = (bottom - 18.0f - 5.0f) / 2.0f;
    const auto level = juce::jlimit (-axisRangeDb, axisRangeDb, levelDb);
    return centreY - (level / axisRangeDb) * halfRange;
}

void SidechainEQGraph::paint (juce::Graphics& g)
{
    const auto plotWidth = static_cast<float> (std::max (getWidth() - 2, 0));
    const auto plotHeight = static_cast<float> (std::max (getHeight() - 2, 0));
    const auto right = 1.0f + plotWidth;
    const auto bottom = 1.0f + plotHeight;
    const auto blue = Theme::Palette::blue;

    g.setColour (Theme::Palette::background.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRoundedRectangle (1.0f, 1.0f, plotWidth, plotHeight, 5.0f);

    g.setFont (juce::Font (juce::FontOptions (8.5f, juce::Font::plain)).withExtraKerningFactor (0.06f));
    g.setColour (Theme::Palette::labelGrey.withAlpha (static_cast<juce::uint8> (0x80)));

    struct GridLine
    {
        double frequencyHz;
        const char* text;
    };

    for (const auto& line : { GridLine { 20.0, "20" }, GridLine { 100.0, "100" }, GridLine { 1000.0, "1K" }, GridLine { 10000.0, "10K" } })
    {
        const auto x = frequencyToX (line.frequencyHz);
        // Grid lines stop 12 px above the bottom, where the labels go.
        g.drawLine (x, 1.0f, x, bottom - 12.0f, 0.5f);

        // Each label is 26 px wide and centred on its line, but pushed inward to stay in the plot;
        // the 20 Hz label at x = 1 starts at 1, not at -12.
        auto left = std::max (x - 13.0f, 1.0f);
        left = std::min (left, right - 26.0f);
        g.drawText (line.text, juce::Rectangle<float> (left, bottom - 12.0f, 26.0f, 12.0f), juce::Justification::centred, false);
    }

    const auto settings = readSettings();
    const auto designs = makeDesigns (settings);

    juce::Path curve;
    for (int j = 0; j < numCurvePoints; ++j)
    {
        const auto t = static_cast<float> (j) / static_cast<float> (numCurvePoints - 1);
        // t runs from 0 to 1 over the three decades, so f runs from 20 Hz to 20 kHz and x uses the
        // same t that frequencyToX would give.
        const auto f = std::pow (10.0f, 3.0f * t + log10MinFrequency);
        const juce::Point<float> point (1.0f + plotWidth * t, levelToY (levelFor (designs, f)));

        if (j == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    // A glow under the line: widths 5.6, 4.2, 2.8 and 1.4 at alpha 0.2, 0.15, 0.1 and 0.05, widest
    // first, before the solid 1.4 px curve goes on top.
    for (int n = 4; n >= 1; --n)
    {
        const auto scale = static_cast<float> (n);
        g.setColour (blue.withAlpha (scale * 0.05f));
        g.strokePath (curve, juce::PathStrokeType (scale * 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (blue);
    g.strokePath (curve, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (designs.peak != nullptr)
    {
        // The marker sits on the curve at the frequency its x stands for; a zero-width plot
        // would divide by zero, so there the centre frequency is used as it is.
        const auto x = frequencyToX (settings.frequencyHz);
        // Going back through x also clamps a centre frequency outside 20 to 20000 Hz onto the
        // axis's end, matching the clamp in makeDesigns.
        const auto t = plotWidth > 0.0f ? (x - 1.0f) / plotWidth : normalisedFrequency (settings.frequencyHz);
        const auto y = levelToY (levelFor (designs, std::pow (10.0f, t * 3.0f + log10MinFrequency)));

        // A 14 px translucent halo, then a 6 px solid dot with a thin white outline.
        g.setColour (blue.withAlpha (static_cast<juce::uint8> (0x2e)));
        g.fillEllipse (x - 7.0f, y - 7.0f, 14.0f, 14.0f);
        g.setColour (blue);
        g.fillEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f);
        g.setColour (Theme::Palette::white.withAlpha (static_cast<juce::uint8> (0xcc)));
        g.drawEllipse (x - 3.0f, y - 3.0f, 6.0f, 6.0f, 0.8f);
    }

    // The border is inset half a pixel more than the background, so its 0.5 px line sits just
    // inside the filled area's edge.
    g.setColour (Theme::Palette::housing);
    g.drawRoundedRectangle (1.5f, 1.5f, std::max (plotWidth - 1.0f, 0.0f), std::max (plotHeight - 1.0f, 0.0f), 5.0f, 0.5f);
}
