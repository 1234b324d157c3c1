/*
 * Draws the dB scale by mapping each mark through the level meters' dB curve onto the given span,
 * or onto a default frame taken from its own height. Every mark gets a hairline, but a label is
 * skipped when it would crowd the last one drawn.
 */
#include "VuScale.h"

#include "Theme.h"

#include <cmath>

void VuScale::setLevelSpan (float zeroDbY, float floorY)
{
    const juce::Range<float> span { zeroDbY, floorY };

    // Repaints only when the span actually changes.
    if (levelSpan != span)
    {
        levelSpan = span;
        repaint();
    }
}

float VuScale::getMarkY (float db) const
{
    const auto h = static_cast<float> (getHeight());
    const auto span = levelSpan.value_or (juce::Range<float> { 29.0f, h - 16.0f });
    // With span 29..229, -6 dB sits at position ≈ 0.598, so y = 229 - 200 × 0.598 ≈ 109.6.
    return span.getEnd() - span.getLength() * Theme::dbToMeterPosition (db, -60.0f, 0.0f);
}

void VuScale::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());

    g.setFont (Theme::boldFont (7.5f));

    auto lastLabelY = -1000.0f;

    for (const auto v : vuScaleMarksDb)
    {
        const auto y = getMarkY (v);

        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0x2e));
        g.drawLine (0.0f, y, w, y, 1.0f);

        // The hairline is already drawn, so a crowded mark loses only its number.
        if (std::abs (y - lastLabelY) < 8.5f)
            continue;

        lastLabelY = y;
        const auto isWhole = std::abs (v - std::round (v)) <= 0.01f;
        // Whole values print as integers; -0.5 prints with one decimal.
        const auto text = isWhole ? juce::String (juce::roundToInt (v)) : juce::String (static_cast<double> (v), 1);
        const auto width = juce::roundToInt (w);

        // A dark copy 1 px lower, drawn first, acts as a drop shadow for the white text.
        g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0xd9));
        g.drawText (text, juce::Rectangle<int> (0, juce::roundToInt (y - 4.0f), width, 10), juce::Justification::centred, false);
        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0xe6));
        g.drawText (text, juce::Rectangle<int> (0, juce::roundToInt (y - 5.0f), width, 10), juce::Justification::centred, false);
    }
}
