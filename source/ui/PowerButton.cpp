/*
 * Paints a round push button whose look depends on two states. The toggle state picks the on or
 * off set of cap colours and the caption colour. Being held down sinks and shrinks the cap, dims
 * its highlight and adds a shadow. Clicks flip the toggle through juce::Button, and paintButton
 * only reads the state.
 */
#include "PowerButton.h"

#include "Theme.h"

PowerButton::PowerButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
    // Each click flips the toggle state that paintButton reads to choose the on look.
    setClickingTogglesState (true);
}

void PowerButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    const auto on = getToggleState();
    const auto down = shouldDrawButtonAsDown;

    // The knob fills the top W x W square; the strip below it holds the caption.
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto cx = w * 0.5f;
    const auto cy = w * 0.5f;
    const auto radius = w * 0.5f;
    // A button that is as tall as it is wide, or wider, leaves no caption strip.
    const auto captionHeight = std::max (h - w, 0.0f);

    g.setColour (Theme::Palette::bezelBottom);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    // Grip ticks around the rim, angle 0 at 12 o'clock, clockwise.
    g.setColour (Theme::Palette::black.withAlpha (static_cast<juce::uint8> (0x80)));
    constexpr int numTicks = 26;
    for (int i = 0; i < numTicks; ++i)
    {
        const auto a = static_cast<float> (i) * juce::MathConstants<float>::twoPi / static_cast<float> (numTicks);
        const auto s = std::sin (a);
        const auto c = std::cos (a);
        g.drawLine (cx + s * 0.96f * radius, cy - c * 0.96f * radius,
                    cx + s * 0.78f * radius, cy - c * 0.78f * radius, 1.6f);
    }

    const auto r2 = 0.74f * radius;
    g.setColour (juce::Colour (0xff050607));
    g.fillEllipse (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2);

    // The cap sinks lower and shrinks while held down.
    const auto q = down ? 0.78f * r2 : 0.92f * r2;
    const auto px = cx;
    const auto py = down ? cy + 0.1f * r2 : cy;

    // Three gradient stops per state, picked by the toggle state.
    const juce::Colour light (on ? 0xffff9a8e : 0xff7a3530);
    const juce::Colour mid (on ? 0xffe5251a : 0xff6e1510);
    const juce::Colour dark (on ? 0xff7a0f08 : 0xff3a0703);

    // A radial gradient centred up-left of the cap's middle. When pressed it starts from the
    // middle stop and drops the 0.4 stop, so the bright spot goes away.
    juce::ColourGradient capFill (down ? mid : light, px - 0.4f * q, py - 0.4f * q,
                                  dark, px + 0.5f * q, py + 0.6f * q, true);
    if (! down)
        capFill.addColour (0.4, mid);

    g.setGradientFill (capFill);
    g.fillEllipse (px - q, py - q, 2.0f * q, 2.0f * q);

    // When up, the highlight is 0.84q by 0.504q at half opacity; when held down it shrinks to
    // 0.64q by 0.384q at 0.18.
    const auto highlightSize = down ? 0.32f : 0.42f;
    const auto hw = 2.0f * highlightSize * q;
    const auto hh = 1.2f * highlightSize * q;
    g.setColour (Theme::Palette::white.withAlpha (down ? 0.18f : 0.5f));
    g.fillEllipse (px - 0.32f * q - hw * 0.5f, py - 0.34f * q - hh * 0.5f, hw, hh);

    if (down)
    {
        // Shadow along the cap's left side, from below (200 degrees) to above (340 degrees).
        juce::Path shadow;
        // Centred on the knob rather than the sunken cap, with butt ends so the arc stops cleanly
        // at both angles.
        shadow.addCentredArc (cx, cy, 0.95f * r2, 0.95f * r2, 0.0f, 3.4906585f, 5.9341192f, true);
        g.setColour (Theme::Palette::black.withAlpha (static_cast<juce::uint8> (0x59)));
        g.strokePath (shadow, juce::PathStrokeType (0.22f * r2, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // A 1 px line drawn from 0.5 px with size w - 1 stays inside the knob square.
    const auto rimSize = std::max (w - 1.0f, 0.0f);
    g.setColour (Theme::Palette::black.withAlpha (static_cast<juce::uint8> (0x99)));
    g.drawEllipse (0.5f, 0.5f, rimSize, rimSize, 1.0f);

    // The caption needs a strip taller than 4 px. Its font is 0.75 of the strip height, capped at
    // 9: a 20 px strip gives 9 and an 8 px strip gives 6.
    if (captionHeight > 4.0f)
    {
        g.setColour (on ? Theme::Palette::red : Theme::Palette::labelGrey);
        g.setFont (juce::Font (juce::FontOptions (std::min (0.75f * captionHeight, 9.0f), juce::Font::bold))
                       .withExtraKerningFactor (0.1f));
        g.drawText ("AZ-5", juce::Rectangle<float> (0.0f, w, w, captionHeight).toNearestInt(),
                    juce::Justification::centred, false);
    }
}
