/*
 * Draws this panel's labels and rotary knobs on top of LookAndFeel_V4. drawRotarySlider first
 * clamps the slider position with getDrawnPosition. It then picks the yellow end style with
 * isAtEnd, sizes every part from getKnobGeometry and paints from back to front: shadow, tick ring,
 * cap, pointer, hub. The static helpers keep the arithmetic apart from painting, so tick counts,
 * geometry and the end test can be computed without a Graphics context. The constructor makes
 * slider text boxes transparent and labels grey.
 */
#include "CyberpunkLookAndFeel.h"

#include "Theme.h"

#include <cmath>

namespace
{
// Replaces the accent colour for the whole knob when isAtEnd holds.
const juce::Colour atEndYellow { 0xfff5e642 };

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    // Bounds of a circle as an ellipse box: centre (10, 10) with radius 4 gives x 6, y 6, 8 by 8.
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (circle (centre, radius));
}

void drawCircle (juce::Graphics& g, juce::Point<float> centre, float radius, float thickness)
{
    g.drawEllipse (circle (centre, radius), thickness);
}
} // namespace

CyberpunkLookAndFeel::CyberpunkLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, Theme::Palette::lightText);
    setColour (juce::Slider::textBoxBackgroundColourId, Theme::Palette::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, Theme::Palette::transparentBlack);
    setColour (juce::Label::textColourId, Theme::Palette::labelGrey);
}

//==============================================================================
void CyberpunkLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto width = label.getWidth();
    const auto height = label.getHeight();

    // Only a background set on the label itself counts, not one from a look and feel or parent.
    if (label.isColourSpecified (juce::Label::backgroundColourId))
    {
        const auto background = label.findColour (juce::Label::backgroundColourId);

        // A specified but fully transparent colour (ARGB 0) skips both the fill and its outline.
        if (background.getARGB() != 0)
        {
            g.setColour (background);
            g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 6.0f);
            g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0x8c));
            // Inset by half a pixel so the 1 px stroke lands on whole pixels; jmax keeps an empty
            // label from getting a negative size.
            g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                                    6.0f, 1.0f);
        }
    }

    // Drawn the same enabled or not, and also while the in-place editor is open.
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (label.getFont());
    g.drawFittedText (label.getText().toUpperCase(), juce::Rectangle<int> (0, 0, width, height),
                      label.getJustificationType(), 1, 0.0f);
}

juce::Font CyberpunkLookAndFeel::getLabelFont (juce::Label&)
{
    // The label argument is ignored, so every label gets the same bold 11 px font with slightly
    // widened spacing.
    return juce::Font (juce::FontOptions ({}, 11.0f, juce::Font::bold)).withExtraKerningFactor (0.06f);
}

//==============================================================================
CyberpunkLookAndFeel::KnobGeometry CyberpunkLookAndFeel::getKnobGeometry (int x, int y, int width, int height)
{
    // Example: a 100 by 80 box shrinks to 96 by 76, so size is 76.
    const auto box = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);

    KnobGeometry geometry;
    geometry.centre = box.getCentre();
    geometry.size = juce::jmin (box.getWidth(), box.getHeight());
    // With size 76: ringWidth 8.36, capRadius 38 - 8.36 = 29.64, hubRadius 6.52, dotRadius 3.85,
    // dotDistance 13.63.
    geometry.ringWidth = juce::jlimit (8.0f, 16.0f, 0.11f * geometry.size);
    // Boxes under 16 px would give the cap a negative radius; keep it at 0 there.
    geometry.capRadius = juce::jmax (0.0f, geometry.size / 2.0f - geometry.ringWidth);
    geometry.hubRadius = juce::jlimit (5.0f, 13.0f, 0.22f * geometry.capRadius);
    geometry.dotRadius = juce::jmax (0.13f * geometry.capRadius, 2.2f);
    geometry.dotDistance = 0.46f * geometry.capRadius;
    return geometry;
}

float CyberpunkLookAndFeel::getDrawnPosition (float sliderPosProportional)
{
    // 1.3 draws at 1.0, -0.2 at 0.
    return std::isnan (sliderPosProportional) ? 0.0f : juce::jlimit (0.0f, 1.0f, sliderPosProportional);
}

// Example: 0.5 lights 25 ticks, 1.0 lights all 50, 0 lights none.
int CyberpunkLookAndFeel::getLitTickCount (float sliderPosProportional)
{
    // Halves round away from zero; out-of-range and NaN positions cannot index past the ring.
    return static_cast<int> (std::lround (getDrawnPosition (sliderPosProportional) * (float) numTicks));
}

bool CyberpunkLookAndFeel::isAtEnd (const juce::Slider& slider, float sliderPosProportional)
{
    // Only the property key's presence counts, not its value.
    return slider.getProperties().contains (atMaxProperty) && sliderPosProportional >= 0.999f;
}

juce::Colour CyberpunkLookAndFeel::getLitTickColour (juce::Colour knobColour, int tick)
{
    // Spreads the index over 0..1: tick 0 gives 0, tick 49 gives 1.
    return Theme::hotColour (knobColour, (float) tick / (float) (numTicks - 1));
}

void CyberpunkLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                             float sliderPosProportional, float rotaryStartAngle,
                                             float rotaryEndAngle, juce::Slider& slider)
{
    // A slider can hold NaN for the instant between a host announcing it and the processor taking
    // it back; none of the geometry below may see it. Such a knob is drawn at the start of its sweep.
    const auto p = getDrawnPosition (sliderPosProportional);
    // Tested on the clamped position, so a slider past 1 shows the end style and a NaN one does
    // not.
    const auto atEnd = isAtEnd (slider, p);
    const auto knobColour = atEnd ? atEndYellow : Theme::getAccentColour (slider);

    const auto geometry = getKnobGeometry (x, y, width, height);
    const auto centre = geometry.centre;
    const auto cx = centre.x;
    const auto cy = centre.y;
    const auto w = geometry.ringWidth;
    const auto rc = geometry.capRadius;
    const auto angleRange = rotaryEndAngle - rotaryStartAngle;
    // JUCE angles start at twelve o'clock and run clockwise, so with a sweep of -2.4 to 2.4 rad, p
    // = 0.5 points straight up.
    const auto pointerAngle = rotaryStartAngle + p * angleRange;

    // Stacked shadow discs, darkest towards the middle, 5 px below the knob.
    for (const auto n : { 9.0f, 6.0f, 3.0f })
    {
        // Alpha is 0 for the widest disc, then 0.023 and 0.047, so the overlapping smaller discs
        // build up the darkness.
        g.setColour (Theme::Palette::black.withAlpha ((1.0f - n / 9.0f) * 0.07f));
        fillCircle (g, { cx, cy + 5.0f }, rc + 6.0f + n);
    }

    // Ticks 0 to lit - 1 are lit, e.g. 0..24 for lit 25.
    const auto lit = getLitTickCount (p);
    const auto unlitTick = Theme::Palette::unlitLamp.brighter (0.15f);

    for (int i = 0; i < numTicks; ++i)
    {
        // The first tick sits on the start angle and tick 49 on the end angle.
        const auto angle = rotaryStartAngle + ((float) i / (float) (numTicks - 1)) * angleRange;
        // Each tick is radial, from 28 % to 92 % of the way across the ring outside the cap.
        const juce::Line<float> tick (centre.getPointOnCircumference (rc + 0.28f * w, angle),
                                      centre.getPointOnCircumference (rc + 0.92f * w, angle));

        if (i < lit)
        {
            const auto colour = getLitTickColour (knobColour, i);
            // A wide translucent stroke under the narrow solid one makes the glow.
            g.setColour (colour.withAlpha ((juce::uint8) 0x38));
            g.drawLine (tick, 4.2f);
            g.setColour (colour);
            g.drawLine (tick, 2.1f);
        }
        else
        {
            g.setColour (unlitTick);
            g.drawLine (tick, 1.4f);
        }
    }

    // Cap body and its highlight, kept inside the cap.
    juce::ColourGradient capGradient (juce::Colour (0xfffbfcfc), cx - 0.35f * rc, cy - 0.4f * rc,
                                      juce::Colour (0xffd6dadd), cx + 0.4f * rc, cy + 0.45f * rc, true);
    capGradient.addColour (0.55, juce::Colour (0xfff1f3f4));
    g.setGradientFill (capGradient);
    fillCircle (g, centre, rc);

    {
        juce::Path capShape;
        capShape.addEllipse (circle (centre, rc));

        // The save and restore pair limits the cap clip to the highlight; without the restore, the
        // pointer and hub would be clipped to the cap too.
        g.saveState();
        g.reduceClipRegion (capShape);
        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0x59));
        g.fillEllipse (cx - 0.55f * rc, cy - 0.7f * rc, 0.9f * rc, 0.55f * rc);
        g.restoreState();
    }

    g.setColour (juce::Colour (0xffb7bdc1).withAlpha ((juce::uint8) 0xcc));
    drawCircle (g, centre, rc, 1.0f);

    // Pointer dot and groove along the pointer angle.
    const auto dot = centre.getPointOnCircumference (geometry.dotDistance, pointerAngle);
    const auto d = geometry.dotRadius;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffb3bac0), dot.x - 0.4f * d, dot.y - 0.4f * d,
                                             juce::Colour (0xff7d8388), dot.x + 0.4f * d, dot.y + 0.4f * d, true));
    fillCircle (g, dot, d);
    g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0x40));
    drawCircle (g, dot, d, 0.6f);

    g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0x59));
    // The groove runs from 78 % to 95 % of the cap radius, near the cap's rim.
    g.drawLine (juce::Line<float> (centre.getPointOnCircumference (0.78f * rc, pointerAngle),
                                   centre.getPointOnCircumference (0.95f * rc, pointerAngle)),
                1.6f);

    // Hub.
    const auto hr = geometry.hubRadius;
    // The radial gradient is centred 2 px up and left of the hub's centre.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff555555), cx - 2.0f, cy - 2.0f,
                                             juce::Colour (0xff0a0a0a), cx + hr, cy + hr, true));
    fillCircle (g, centre, hr);

    if (atEnd)
    {
        // Glow, then three 60-degree blades, one pointing straight up.
        g.setColour (atEndYellow.withAlpha ((juce::uint8) 0x40));
        fillCircle (g, centre, 1.3f * hr);

        g.setColour (atEndYellow);
        for (int i = 0; i < 3; ++i)
        {
            // Blades centred at 0, 120 and 240 degrees, each 60 degrees wide.
            const auto middle = juce::degreesToRadians (120.0f * (float) i);
            const auto halfWidth = juce::degreesToRadians (30.0f);
            juce::Path blade;
            // The inner 30 % of the hub radius is left open; the black dot at 17 % sits inside
            // that hole.
            blade.addPieSegment (circle (centre, hr), middle - halfWidth, middle + halfWidth, 0.3f);
            g.fillPath (blade);
        }

        g.setColour (Theme::Palette::black);
        fillCircle (g, centre, 0.17f * hr);

        g.setColour (atEndYellow.withAlpha ((juce::uint8) 0x99));
        drawCircle (g, centre, hr, 1.0f);
    }
    else
    {
        g.setColour (knobColour.withAlpha ((juce::uint8) 0x4c));
        drawCircle (g, centre, hr, 1.0f);

        g.setColour (knobColour.withAlpha ((juce::uint8) 0x80));
        // The crosshair stops 2 px short of the hub's rim.
        g.drawLine (cx - (hr - 2.0f), cy, cx + (hr - 2.0f), cy, 0.5f);
        g.drawLine (cx, cy - (hr - 2.0f), cx, cy + (hr - 2.0f), 0.5f);
    }
}
