/*
 * Draws a pill-shaped two-segment switch and reports presses without changing its own state.
 * mouseDown passes the hit half to the owner's onChange callback, and paint reads showingB, which
 * only the owner writes, to pick the highlighted half. Both halves are drawn by drawSegment over
 * the shared dark background, and a thin outline is drawn last.
 */
#include "ABSwitch.h"

#include "Theme.h"

void ABSwitch::mouseDown (const juce::MouseEvent& event)
{
    // With no callback set, a press is ignored. The test is strictly greater than half the width,
    // so a press exactly on the midline (x = 40 on an 80-pixel switch) counts as A.
    if (onChange)
        onChange (event.position.x > static_cast<float> (getWidth()) * 0.5f);
}

void ABSwitch::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto corner = h * 0.5f;

    g.setColour (Theme::Palette::background.withAlpha (static_cast<juce::uint8> (0xb2)));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    auto bounds = getLocalBounds().toFloat();
    const auto left = bounds.removeFromLeft (w * 0.5f);
    drawSegment (g, left, "A", ! showingB);
    drawSegment (g, bounds, "B", showingB);

    g.setColour (Theme::Palette::housing);
    // The half-pixel inset and the one-pixel shrink keep the 1-pixel outline inside the bounds;
    // std::max stops the size going negative on a zero-sized switch.
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), corner, 1.0f);
}

void ABSwitch::drawSegment (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected)
{
    const auto amber = Theme::Palette::amber;

    if (selected)
    {
        const auto inner = area.reduced (2.0f);
        const auto corner = 0.4f * area.getHeight();
        g.setColour (amber.withAlpha (static_cast<juce::uint8> (0x38)));
        g.fillRoundedRectangle (inner, corner);
        g.setColour (amber.withAlpha (static_cast<juce::uint8> (0x99)));
        g.drawRoundedRectangle (inner, corner, 1.0f);
    }

    g.setColour (selected ? Theme::Palette::lightText : Theme::Palette::labelGrey);
    g.setFont (juce::Font (juce::FontOptions (10.5f, juce::Font::bold)).withExtraKerningFactor (0.06f));
    g.drawText (text, area.toNearestInt(), juce::Justification::centred, false);
}
