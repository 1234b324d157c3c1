#include "VuScale.h"

#include "Theme.h"

#include <cmath>

void VuScale::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    g.setFont (Theme::boldFont (7.5f));

    // Position 0 sits 16 px above the bottom and position 1 at y = 29, in line with the level columns.
    auto lastLabelY = -1000.0f;

    for (const auto v : vuScaleMarksDb)
    {
        const auto y = (h - 16.0f) - (h - 45.0f) * Theme::dbToMeterPosition (v, -60.0f, 0.0f);

        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0x2e));
        g.drawLine (0.0f, y, w, y, 1.0f);

        if (std::abs (y - lastLabelY) < 8.5f)
            continue;

        lastLabelY = y;
        const auto isWhole = std::abs (v - std::round (v)) <= 0.01f;
        const auto text = isWhole ? juce::String (juce::roundToInt (v)) : juce::String (static_cast<double> (v), 1);
        const auto width = juce::roundToInt (w);

        g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0xd9));
        g.drawText (text, juce::Rectangle<int> (0, juce::roundToInt (y - 4.0f), width, 10), juce::Justification::centred, false);
        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0xe6));
        g.drawText (text, juce::Rectangle<int> (0, juce::roundToInt (y - 5.0f), width, 10), juce::Justification::centred, false);
    }
}
