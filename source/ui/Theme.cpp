/*
 * Implements the shared colours and painters. Levels map to colours by piecewise interpolation
 * over a five-stop table, and hotColour blends towards red above a threshold. Accent colours are
 * stored as a component property, and dB values map to meter positions along three linear
 * segments. The painters build on one another: drawLevelLedIn clips to ledRepaintArea and calls
 * drawMeterLed, which hands lit LEDs to drawLed. drawShadowedPanel blurs a half-scale image sized
 * by glowImageSize and stretches it over glowBounds. The only state kept between calls is the
 * level table, built once.
 */
#include "Theme.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Theme
{
namespace
{
// One stop of the level map: a position on 0..1 and the colour at it; stops must stay in ascending
// position for levelColour's search.
struct LevelStop
{
    float position;
    juce::Colour colour;
};

using LevelTable = std::array<LevelStop, 5>;

// Returns a function-local static, so every call shares one table and pays no construction after
// the first.
const LevelTable& levelTable()
{
    // Built on first use; the static's initialisation is thread-safe.
    static const LevelTable table { { { 0.0f, juce::Colour (0xff00e5ff) },
                                      { 0.25f, juce::Colour (0xff39ff6a) },
                                      { 0.5f, juce::Colour (0xfff5e642) },
                                      { 0.75f, juce::Colour (0xffff8c1a) },
                                      { 1.0f, Palette::red } } };
    return table;
}

// Fills area with a gradient from top at its top edge to bottom at its bottom edge.
void fillTopToBottom (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
{
    // The gradient runs vertically, from the area's top-left corner straight down to its
    // bottom-left corner.
    g.setGradientFill (juce::ColourGradient (top, area.getX(), area.getY(), bottom, area.getX(), area.getY() + area.getHeight(), false));
    g.fillRect (area);
}
} // namespace

// Finds the segment holding the clamped level, then interpolates inside it. For 0.6 the search
// passes stops 0.25 and 0.5 and stops at 0.75, giving (0.6 - 0.5) / 0.25 = 0.4 of the way from the
// 0.5 colour to the 0.75 colour.
juce::Colour levelColour (float level)
{
    const auto& table = levelTable();

    // jlimit hands NaN back unchanged, so NaN is caught first and shown as the top colour.
    if (std::isnan (level))
        return table.back().colour;

    const auto t = juce::jlimit (0.0f, 1.0f, level);

    // A level exactly on a stop takes the segment that ends there.
    size_t k = 1;
    // The bound size - 1 keeps k at most 4, so a level of 1 takes the last segment and
    // interpolates to its end.
    while (k < table.size() - 1 && table[k].position < t)
        ++k;

    const auto& from = table[k - 1];
    const auto& to = table[k];
    return from.colour.interpolatedWith (to.colour, (t - from.position) / (to.position - from.position));
}

juce::Colour hotColour (juce::Colour base, float level)
{
    // Written so that a NaN level keeps the base colour too.
    if (! (level >= hotThreshold))
        return base;

    // For 0.91 this gives (0.91 - 0.82) / 0.18 = 0.5, halfway to red; levels above 1 clamp to full
    // red.
    const auto t = juce::jlimit (0.0f, 1.0f, (level - hotThreshold) / (1.0f - hotThreshold));
    return base.interpolatedWith (Palette::red, t);
}

juce::Colour getAccentColour (const juce::Component& component)
{
    // A component without the property gets blue; the stored signed int is cast back to its
    // unsigned ARGB bits.
    if (const auto* value = component.getProperties().getVarPointer (accentColourProperty))
        return juce::Colour (static_cast<juce::uint32> (static_cast<int> (*value)));

    return Palette::blue;
}

void setAccentColour (juce::Component& component, juce::Colour colour)
{
    // Stored as an int because the property set holds vars; the uint32 cast in getAccentColour
    // turns it back into the same ARGB value.
    component.getProperties().set (accentColourProperty, static_cast<int> (colour.getARGB()));
}

// With minDb -60 and maxDb 0: -30 dB gives 0.38 * 30 / 48 = 0.2375, -6 dB gives 0.38 + 0.40 * 6 /
// 11 ≈ 0.598, and 0 dB gives 1. The segments meet at -12 dB (0.38) and -1 dB (0.78), so the curve
// has no jumps.
float dbToMeterPosition (float db, float minDb, float maxDb)
{
    const auto d = juce::jlimit (minDb, maxDb, db);

    if (d >= -1.0f)
        return 0.78f + 0.22f * (d + 1.0f) / (maxDb + 1.0f);

    if (d >= -12.0f)
        return 0.38f + 0.40f * (d + 12.0f) / 11.0f;

    return 0.38f * (d - minDb) / (-12.0f - minDb);
}

juce::Font boldFont (float height)
{
    return juce::Font (juce::FontOptions (juce::String(), height, juce::Font::bold));
}

juce::Rectangle<int> ledRepaintArea (juce::Rectangle<float> area)
{
    // drawLed's glow reaches 0.22 of the radius beyond the LED; one more pixel for antialiasing.
    return area.expanded (0.11f * juce::jmin (area.getWidth(), area.getHeight()) + 1.0f).getSmallestIntegerContainer();
}

void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    // An unlit LED is a flat lamp disc with no glow, well inside ledRepaintArea.
    if (! lit)
    {
        g.setColour (Palette::unlitLamp);
        g.fillEllipse (area);
        return;
    }

    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto r = 0.5f * juce::jmin (area.getWidth(), area.getHeight());

    // The halo: the colour at alpha 46 of 255, reaching 0.22 of the radius past the LED.
    g.setColour (colour.withAlpha ((juce::uint8) 46));
    g.fillEllipse (area.expanded (0.22f * r));

    // A radial body gradient: pale at its centre up and left of the middle, darker out towards the
    // lower right, with the pure colour at 0.35 between them.
    juce::ColourGradient body (colour.interpolatedWith (Palette::white, 0.55f), cx - 0.30f * r, cy - 0.35f * r,
                               colour.interpolatedWith (Palette::black, 0.45f), cx + 0.60f * r, cy + 0.60f * r,
                               true);
    body.addColour (0.35, colour);
    g.setGradientFill (body);
    g.fillEllipse (area);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 166));
    // The specular spot, 0.55 by 0.34 of the radius, sits up and to the left to match the
    // gradient's light.
    g.fillEllipse (juce::Rectangle<float> (0.55f * r, 0.34f * r).withCentre ({ cx - 0.32f * r, cy - 0.36f * r }));
}

void drawMeterLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
{
    if (lit)
    {
        drawLed (g, area, colour, true);
        return;
    }

    // Unlike drawLed's unlit disc, a meter LED also gets a thin housing ring, so dark segments
    // stay visible in a row.
    g.setColour (Palette::unlitLamp);
    g.fillEllipse (area);
    g.setColour (Palette::housing);
    g.drawEllipse (area, 0.5f);
}

void drawLevelLedIn (juce::Graphics& g, juce::Rectangle<int> clip, juce::Rectangle<float> led, int index, int count, bool lit)
{
    const auto repaintArea = ledRepaintArea (led);

    // Skipping LEDs outside the clip spares the state save and clip work for every LED that the
    // repaint does not touch.
    if (! clip.intersects (repaintArea))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (repaintArea);
    // index / (count - 1) puts the first LED at 0 and the last at 1; for example, index 3 of 10
    // sits at 1/3.
    drawMeterLed (g, led, levelColour (static_cast<float> (index) / static_cast<float> (count - 1)), lit);
}

juce::Rectangle<float> drawMeterBezel (juce::Graphics& g, float width, float height)
{
    g.setGradientFill (juce::ColourGradient (Palette::bezelTop, 0.0f, 0.0f, Palette::bezelBottom, 0.0f, height, false));
    // The outer ring is inset 1 px with a 2.5 px stroke, and the max calls keep its size
    // non-negative on tiny components.
    g.drawRoundedRectangle ({ 1.0f, 1.0f, std::max (width - 2.0f, 0.0f), std::max (height - 2.0f, 0.0f) }, 7.0f, 2.5f);

    // The window comes from meterWindow, so the drawn ring and the returned window always agree.
    const auto window = meterWindow (width, height);
    g.setColour (Palette::black.withAlpha ((juce::uint8) 0x80));
    g.drawRoundedRectangle (window, 5.0f, 1.0f);
    return window;
}

juce::Rectangle<float> meterWindow (float width, float height)
{
    return { 3.0f, 3.0f, std::max (width - 6.0f, 0.0f), std::max (height - 6.0f, 0.0f) };
}

void drawGlassReflection (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Reaches past the top and left edges on purpose; the caller's clip decides what shows.
    juce::Path glare;
    glare.startNewSubPath (x - 0.10f * w, y + 0.04f * h);
    glare.lineTo (x + 0.62f * w, y - 0.08f * h);
    glare.lineTo (x + 0.88f * w, y - 0.08f * h);
    glare.lineTo (x + 0.18f * w, y + 0.58f * h);
    glare.closeSubPath();

    g.setGradientFill (juce::ColourGradient (Palette::white.withAlpha ((juce::uint8) 15), x, y,
                                             Palette::white.withAlpha ((juce::uint8) 0), x, y + 0.6f * h,
                                             false));
    g.fillPath (glare);

    // A faint band over the bottom 16 % of the area.
    g.setColour (Palette::white.withAlpha ((juce::uint8) 4));
    g.fillRect (juce::Rectangle<float> (x, y + h - 0.16f * h, w, 0.16f * h));
}

void drawClippedGlassReflection (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    juce::Path window;
    window.addRoundedRectangle (area, cornerSize);

    // saveState and restoreState bracket the clip, so the caller's clip, colour and fill come back
    // unchanged.
    g.saveState();
    g.reduceClipRegion (window);
    drawGlassReflection (g, area);
    g.restoreState();
}

void drawPanelFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    // Alpha 235 lets a little of whatever lies beneath show through the face.
    g.setGradientFill (juce::ColourGradient (Palette::faceTop.withAlpha ((juce::uint8) 235), area.getX(), area.getY(),
                                             Palette::faceBottom.withAlpha ((juce::uint8) 235), area.getX(), area.getBottom(),
                                             false));
    g.fillRoundedRectangle (area, cornerSize);
}

juce::Point<int> glowImageSize (juce::Rectangle<float> area)
{
    // Half scale, rounded up: a 100 x 40 panel with glowMargin 14 needs (100 + 28) / 2 = 64 by (40
    // + 28) / 2 = 34 pixels.
    return { static_cast<int> (std::ceil ((area.getWidth() + 2.0f * glowMargin) / 2.0f)),
             static_cast<int> (std::ceil ((area.getHeight() + 2.0f * glowMargin) / 2.0f)) };
}

juce::Rectangle<float> glowBounds (juce::Rectangle<float> area)
{
    return { area.getX() - glowMargin, area.getY() - glowMargin,
             area.getWidth() + 2.0f * glowMargin, area.getHeight() + 2.0f * glowMargin };
}

void drawShadowedPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, float cornerSize)
{
    const auto size = glowImageSize (area);

    // An empty image cannot be drawn into, so a degenerate panel draws neither glow nor border.
    if (size.x <= 0 || size.y <= 0)
        return;

    {
        // The glow is rendered and blurred at half scale, then stretched back over the panel.
        juce::Image shape (juce::Image::ARGB, size.x, size.y, true, juce::NativeImageType());
        {
            juce::Graphics sg (shape);
            sg.setColour (accent.withAlpha ((juce::uint8) 140));
            // Half the margin and half the panel size, so the shape sits in the half-scale image
            // as the panel sits in glowBounds.
            sg.fillRoundedRectangle (glowMargin / 2.0f, glowMargin / 2.0f,
                                     area.getWidth() / 2.0f, area.getHeight() / 2.0f, cornerSize / 2.0f);
        }

        juce::Image blurred (juce::Image::ARGB, size.x, size.y, true, juce::NativeImageType());
        juce::ImageConvolutionKernel kernel (9);
        // A 4.5 px blur at half scale spreads about twice that far once the image is stretched
        // back.
        kernel.createGaussianBlur (4.5f);
        // The blur reads shape and writes into blurred over its whole bounds; the blurred image
        // starts cleared.
        kernel.applyToImage (blurred, shape, blurred.getBounds());

        // Images are drawn at the current fill's opacity: make the glow independent of what the
        // caller drew last.
        g.setOpacity (1.0f);
        g.drawImage (blurred, glowBounds (area), juce::RectanglePlacement::stretchToFit);
    }

    g.setColour (accent.withAlpha ((juce::uint8) 107));
    // The half-pixel inset puts the 1 px border on pixel centres, so it renders crisp.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f,
                            juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f),
                            cornerSize, 1.0f);
}

void drawInsetPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    fillTopToBottom (g, area, Palette::background, Palette::faceBottom);

    // A faint blue light falling from the top centre.
    g.setGradientFill (juce::ColourGradient (Palette::blue.withAlpha ((juce::uint8) 13), x + w / 2.0f, y,
                                             Palette::transparentBlack, x + w / 2.0f, y + 0.6f * h,
                                             true));
    g.fillRect (area);
}

float scanlineAlpha (float y)
{
    // |sin(0.7 y)| repeats every π / 0.7 ≈ 4.5 rows, so line brightness ripples gently down the
    // panel.
    return std::abs (std::sin (0.7f * y)) * 0.02f + 0.02f;
}

void drawScanlinePanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    fillTopToBottom (g, area, Palette::scanlineTop, Palette::scanlineBottom);

    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Every other row of the context, so the pattern stays put wherever the area sits.
    for (int n = 0; y + 2.0f * (float) n < y + h; ++n)
    {
        const auto lineY = y + 2.0f * (float) n;
        g.setColour (Palette::white.withAlpha (scanlineAlpha (lineY)));
        g.drawLine (x, lineY, x + w, lineY, 1.0f);
    }

    g.setColour (Palette::black.withAlpha ((juce::uint8) 76));
    // The dark outline is drawn last so that no scan line covers it.
    g.drawRect (area, 1.0f);
}
} // namespace Theme
