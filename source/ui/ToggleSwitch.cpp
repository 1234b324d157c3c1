/*
 * Implements the switch. A click toggles the state, then clicked() starts a 33 ms timer when the
 * new state is on and stops it when off. Each tick moves a frame index through the flicker levels
 * and repaints. After the last frame the timer stops and the lamp holds full brightness.
 * paintButton takes the lamp brightness and blends the body, glare, rim and LED from dark towards
 * red.
 */
#include "ToggleSwitch.h"

#include "Theme.h"

namespace
{
constexpr int flickerIntervalMs = 33;
const juce::Colour switchAccent = Theme::Palette::red;
} // namespace

ToggleSwitch::ToggleSwitch (const juce::String& captionText)
    : juce::Button (captionText),
      label (captionText),
      flickerLevels { 0.1f, 0.85f, 0.05f, 0.6f, 1.0f, 0.2f, 0.75f, 1.0f, 0.5f, 1.0f, 1.0f }
{
    // With this set, the button flips its toggle state before calling clicked(), so clicked() sees
    // the new state.
    setClickingTogglesState (true);
}

ToggleSwitch::~ToggleSwitch()
{
    // Stopping the timer here means no tick can reach a switch that is being destroyed.
    stopTimer();
}

void ToggleSwitch::clicked()
{
    // Also reached through the attachment's synchronous click notification, so the lamp
    // flickers for every turn-on: automation, A/B, restored state, editor opening.
    if (getToggleState())
    {
        flickering = true;
        // A new turn-on restarts from frame 0, even in the middle of a flicker.
        flickerFrame = 0;
        startTimer (flickerIntervalMs);
    }
    else
    {
        flickering = false;
        stopTimer();
    }
}

void ToggleSwitch::timerCallback()
{
    advanceFlicker();
}

void ToggleSwitch::advanceFlicker()
{
    ++flickerFrame;

    // Frame 0 shows before the first tick. Once the index passes the last level, flickering is
    // cleared and the brightness reads a steady 1.
    if (flickerFrame >= static_cast<int> (flickerLevels.size()))
    {
        flickering = false;
        stopTimer();
    }

    // This also repaints on the final step, so the steady lamp replaces the last flicker frame.
    repaint();
}

float ToggleSwitch::getLampBrightness() const noexcept
{
    if (! getToggleState())
        return 0.0f;

    if (! flickering)
        return 1.0f;

    // The clamp keeps the index inside the table.
    const auto frame = juce::jlimit (0, static_cast<int> (flickerLevels.size()) - 1, flickerFrame);
    return flickerLevels[static_cast<size_t> (frame)];
}

void ToggleSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto on = getToggleState();
    const auto b = getLampBrightness();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto corner = h * 0.5f;

    // At brightness 0 the body is the dark background; at 1 it is the accent lightened 30 % at the
    // top and darkened 50 % at the bottom.
    const auto top = Theme::Palette::background.withAlpha (static_cast<juce::uint8> (0xd9)).interpolatedWith (switchAccent.interpolatedWith (Theme::Palette::white, 0.3f), b);
    const auto bottom = Theme::Palette::background.withAlpha (static_cast<juce::uint8> (0xf2)).interpolatedWith (switchAccent.interpolatedWith (Theme::Palette::black, 0.5f), b);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, bottom, 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);

    juce::Path glare;
    glare.startNewSubPath (h * 0.25f, 0.22f * h);
    glare.quadraticTo (w * 0.5f, -0.05f * h, w - h * 0.25f, 0.22f * h);
    g.setColour (Theme::Palette::white.withAlpha (0.12f + 0.28f * b));
    g.strokePath (glare, juce::PathStrokeType (0.26f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (Theme::Palette::housing.interpolatedWith (switchAccent.withAlpha (0.8f), b));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), corner, 1.0f);

    // The lamp is 0.34 of the height, capped at 8 px; a 20 px switch gets a 6.8 px lamp.
    const auto d = std::min (0.34f * h, 8.0f);
    // The LED counts as lit only above 0.4, so the frames at 0.1, 0.05 and 0.2 blink it off.
    Theme::drawLed (g, { d, h * 0.5f - d * 0.5f, d, d }, switchAccent, b > 0.4f);

    g.setColour (on ? Theme::Palette::lightText : Theme::Palette::labelGrey);
    g.setFont (juce::Font (juce::FontOptions (10.0f, juce::Font::bold)).withExtraKerningFactor (0.14f));
    g.drawFittedText (label.toUpperCase(),
                      juce::Rectangle<float> (2.6f * d, 0.0f, std::max (w - 2.6f * d, 0.0f), h).toNearestInt(),
                      juce::Justification::centredLeft, 1);

    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (Theme::Palette::white.withAlpha (static_cast<juce::uint8> (0x0a)));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    }
}
