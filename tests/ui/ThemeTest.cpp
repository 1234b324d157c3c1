/*
 * Tests Theme's static colour helpers and drawing routines. Colour functions are checked against
 * their stop colours and computed midpoints. Drawing functions render into images from makeImage
 * and are then probed at single pixels, compared with reference images, or checked for blankness.
 * Several tests also check that a helper hands back the caller's Graphics colour and clip
 * unchanged, since editors call these helpers in the middle of their own painting.
 */
#include "WidgetTestSupport.h"

#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using WidgetTest::coloursNear;
using WidgetTest::imagesEqual;
using WidgetTest::isBlank;
using WidgetTest::makeImage;

namespace
{
// The arithmetic midpoint of two opaque colours, independent of how JUCE rounds its blends.
juce::Colour midpoint (juce::Colour a, juce::Colour b)
{
    // Integer division rounds down, so the tests compare against this with a tolerance of 1.
    return juce::Colour ((juce::uint8) ((a.getRed() + b.getRed()) / 2),
                         (juce::uint8) ((a.getGreen() + b.getGreen()) / 2),
                         (juce::uint8) ((a.getBlue() + b.getBlue()) / 2));
}

const juce::Colour cyan { 0xff00e5ff };
const juce::Colour green { 0xff39ff6a };
const juce::Colour yellow { 0xfff5e642 };
const juce::Colour orange { 0xffff8c1a };
const juce::Colour red { 0xffff3b30 };
} // namespace

//==============================================================================
TEST (ThemeLevelColour, StopsClampingAndNaN)
{
    struct Case
    {
        float level;
        juce::Colour expected;
    };

    // The stops sit at quarters: cyan, green, yellow, orange and red at 0, 0.25, 0.5, 0.75 and 1.
    // Levels outside 0 to 1 clamp to the end colours. NaN and positive infinity give red; negative
    // infinity gives cyan.
    const Case cases[] = {
        { -1.0f, cyan },
        { 0.0f, cyan },
        { 0.25f, green },
        { 0.5f, yellow },
        { 0.75f, orange },
        { 1.0f, red },
        { 2.0f, red },
        { std::numeric_limits<float>::quiet_NaN(), red },
        { std::numeric_limits<float>::infinity(), red },
        { -std::numeric_limits<float>::infinity(), cyan },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Theme::levelColour (c.level), c.expected) << "level " << c.level;
}

TEST (ThemeLevelColour, BlendsWithinTheSegment)
{
    // 0.125, 0.375 and 0.875 are the middles of their segments, so each must give the midpoint of
    // its two stops.
    EXPECT_TRUE (coloursNear (Theme::levelColour (0.125f), midpoint (cyan, green), 1));
    EXPECT_TRUE (coloursNear (Theme::levelColour (0.375f), midpoint (green, yellow), 1));
    EXPECT_TRUE (coloursNear (Theme::levelColour (0.875f), midpoint (orange, red), 1));

    // Just past a stop starts the next segment, it does not jump back to the previous one.
    EXPECT_TRUE (coloursNear (Theme::levelColour (0.2501f), green, 1));
    EXPECT_TRUE (coloursNear (Theme::levelColour (0.7499f), orange, 1));
}

TEST (ThemeHotColour, Thresholds)
{
    const juce::Colour base { 0xffffb000 };

    EXPECT_EQ (Theme::hotColour (base, 0.0f), base);
    EXPECT_EQ (Theme::hotColour (base, 0.5f), base);
    // Up to 0.82 the base colour is returned exactly. At 0.91 it is halfway to red and at 1.0
    // fully red, which fits a linear blend from 0.82: (0.91 - 0.82) / (1 - 0.82) = 0.5. NaN
    // returns the base colour.
    EXPECT_EQ (Theme::hotColour (base, 0.82f), base);
    EXPECT_NE (Theme::hotColour (base, 0.84f), base);
    EXPECT_TRUE (coloursNear (Theme::hotColour (base, 0.91f), midpoint (base, red), 1));
    EXPECT_EQ (Theme::hotColour (base, 1.0f), red);
    EXPECT_EQ (Theme::hotColour (base, 1.5f), red);
    EXPECT_EQ (Theme::hotColour (base, std::numeric_limits<float>::quiet_NaN()), base);
}

TEST (ThemeAccentColour, RoundTripAndFallback)
{
    juce::Component component;
    // A component with no stored accent reads back the fallback colour.
    EXPECT_EQ (Theme::getAccentColour (component), juce::Colour (0xff2fb6ff));

    Theme::setAccentColour (component, juce::Colour (0xffffb000));
    EXPECT_EQ (Theme::getAccentColour (component), juce::Colour (0xffffb000));

    // Stored as a plain int holding the ARGB word, so other code can read the property too.
    const auto& stored = component.getProperties()["accentColour"];
    EXPECT_TRUE (stored.isInt());
    EXPECT_EQ (static_cast<juce::uint32> (static_cast<int> (stored)), 0xffffb000u);

    // A translucent colour round-trips with its alpha intact.
    Theme::setAccentColour (component, juce::Colour (0x80123456));
    EXPECT_EQ (Theme::getAccentColour (component).getARGB(), 0x80123456u);
}

//==============================================================================
TEST (ThemeMeterScale, PiecesAndMeetingPoints)
{
    struct Case
    {
        float db;
        float expected;
    };

    // The cases fit three linear pieces: -60 to -12 dB maps to 0 to 0.38, -12 to -1 dB to 0.38 to
    // 0.78, and -1 to 0 dB to 0.78 to 1. The midpoints -36, -6.5 and -0.5 give 0.19, 0.58 and
    // 0.89. Values below -60 clamp to 0 and values above 0 clamp to 1.
    const Case cases[] = {
        { -100.0f, 0.0f },
        { -60.0f, 0.0f },
        { -36.0f, 0.19f },
        { -12.0f, 0.38f },
        { -6.5f, 0.58f },
        { -1.0f, 0.78f },
        { -0.5f, 0.89f },
        { 0.0f, 1.0f },
        { 6.0f, 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Theme::dbToMeterPosition (c.db, -60.0f, 0.0f), c.expected, 1.0e-6f) << c.db << " dB";

    // At the meeting points the position must equal the constant exactly, not merely come close.
    EXPECT_EQ (Theme::dbToMeterPosition (-12.0f, -60.0f, 0.0f), 0.38f);
    EXPECT_EQ (Theme::dbToMeterPosition (-1.0f, -60.0f, 0.0f), 0.78f);

    // No step where the pieces meet, and never downwards.
    EXPECT_NEAR (Theme::dbToMeterPosition (-12.001f, -60.0f, 0.0f), 0.38f, 1.0e-4f);
    EXPECT_NEAR (Theme::dbToMeterPosition (-1.001f, -60.0f, 0.0f), 0.78f, 1.0e-4f);

    // The sweep adds 0.05 in floating point, so db drifts slightly. Monotonicity still has to hold
    // at every step.
    auto previous = 0.0f;
    for (auto db = -60.0f; db <= 0.0f; db += 0.05f)
    {
        const auto position = Theme::dbToMeterPosition (db, -60.0f, 0.0f);
        EXPECT_GE (position, previous) << db << " dB";
        previous = position;
    }
}

//==============================================================================
TEST (ThemeDrawLed, UnlitIgnoresTheColour)
{
    auto first = makeImage (20, 20);
    auto second = makeImage (20, 20);
    {
        juce::Graphics g (first);
        Theme::drawLed (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::red, false);
    }
    {
        juce::Graphics g (second);
        Theme::drawLed (g, { 0.0f, 0.0f, 20.0f, 20.0f }, juce::Colours::green, false);
    }

    // An unlit lamp is filled with one fixed colour, whatever colour is passed in.
    EXPECT_EQ (first.getPixelAt (10, 10), juce::Colour (0xff20232a));
    EXPECT_TRUE (imagesEqual (first, second));
}

TEST (ThemeDrawLed, LitHaloReachesBeyondTheArea)
{
    // A 20 x 10 lamp has radius 5, so its halo reaches 1.1 px past every edge.
    const juce::Colour colour { 0xff39ff6a };
    auto image = makeImage (40, 30);
    {
        juce::Graphics g (image);
        Theme::drawLed (g, { 10.0f, 10.0f, 20.0f, 10.0f }, colour, true);
    }

    // The halo is the lamp colour at alpha 46. Its outer rim, checked below, falls to alpha 8 or
    // less.
    const auto halo = colour.withAlpha ((juce::uint8) 46);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 9), halo, 3));  // above the top edge
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 20), halo, 3)); // below the bottom edge
    EXPECT_TRUE (coloursNear (image.getPixelAt (9, 15), halo, 3));  // left of the left edge
    EXPECT_TRUE (coloursNear (image.getPixelAt (30, 15), halo, 3)); // right of the right edge

    EXPECT_LE (image.getPixelAt (20, 8).getAlpha(), 8);
    EXPECT_LE (image.getPixelAt (20, 21).getAlpha(), 8);
    EXPECT_LE (image.getPixelAt (8, 15).getAlpha(), 8);
    EXPECT_LE (image.getPixelAt (31, 15).getAlpha(), 8);
}

TEST (ThemeDrawLed, LitBodyAndSpecularSpot)
{
    const juce::Colour colour { 0xffff8c1a };
    auto image = makeImage (64, 64, juce::Colours::black);
    {
        juce::Graphics g (image);
        Theme::drawLed (g, { 12.0f, 12.0f, 40.0f, 40.0f }, colour, true);
    }

    // The colour's own stop lies near the lamp's centre; the spot is up and left of it.
    EXPECT_TRUE (coloursNear (image.getPixelAt (32, 32), colour, 12));
    const auto spot = image.getPixelAt (25, 24);
    // High blue and green mark the whitish specular spot on an otherwise orange lamp.
    EXPECT_GT (spot.getBlue(), 200);
    EXPECT_GT (spot.getGreen(), 200);
    // Darker towards the bottom right.
    EXPECT_LT (image.getPixelAt (44, 44).getRed(), 200);
}

TEST (ThemeDrawGlassReflection, GlareAndBottomBand)
{
    auto image = makeImage (100, 100, juce::Colours::black);
    {
        juce::Graphics g (image);
        Theme::drawGlassReflection (g, { 0.0f, 0.0f, 100.0f, 100.0f });
    }

    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 2), juce::Colour (0xff0e0e0e), 2)); // white alpha ~14
    // The glare stays in the upper-left region and the band stays near the bottom, so these points
    // keep the black background.
    EXPECT_EQ (image.getPixelAt (95, 50), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 70), juce::Colours::black);
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 90), juce::Colour (0xff040404), 1));
    EXPECT_TRUE (coloursNear (image.getPixelAt (95, 99), juce::Colour (0xff040404), 1));
}

// Unclipped, the glare reaches above the window and the lower band fills its rounded corners.
TEST (ThemeDrawClippedGlassReflection, StaysInTheRoundedWindowAndRestoresTheContext)
{
    auto image = makeImage (100, 100);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::red);
        // The window is 20 to 80 on each axis with corner radius 8. Both glare and band must be
        // clipped to it.
        Theme::drawClippedGlassReflection (g, { 20.0f, 20.0f, 60.0f, 60.0f }, 8.0f);
        g.fillRect (0, 0, 10, 10); // with the caller's colour, outside the window
    }

    EXPECT_GT (image.getPixelAt (30, 25).getAlpha(), 0) << "glare in the window";
    EXPECT_GT (image.getPixelAt (50, 79).getAlpha(), 0) << "lower band in the window";
    EXPECT_EQ (image.getPixelAt (50, 17).getAlpha(), 0) << "glare above the window";
    // (20, 79) lies inside the window's square but outside its rounded bottom-left corner.
    EXPECT_EQ (image.getPixelAt (20, 79).getAlpha(), 0) << "lower band in the rounded corner";
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::red);
}

// The lamp as drawMeterLed draws it in its level colour, or nothing where the clip does not meet
// it; either way the caller's colour and clip come back.
TEST (ThemeDrawLevelLedIn, DrawsTheMeterLedAndRestoresTheContext)
{
    const juce::Rectangle<float> led { 40.0f, 40.0f, 20.0f, 20.0f };
    // ledRepaintArea is the lamp's box widened to include its glow. The cases below clip against
    // it.
    const auto repaintArea = Theme::ledRepaintArea (led);

    auto expected = makeImage (100, 100);
    {
        juce::Graphics g (expected);
        Theme::drawMeterLed (g, led, Theme::levelColour (0.5f), true);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
    }

    struct Case
    {
        const char* what;
        juce::Rectangle<int> clip;
        bool drawn;
    };
    // A 1 px clip at the glow's left edge still counts as meeting the lamp. A clip that ends
    // exactly at that edge does not.
    const Case cases[] = {
        { "the clip holds the lamp", { 0, 0, 100, 100 }, true },
        { "the clip meets the glow's edge", repaintArea.withWidth (1), true },
        { "the clip misses the lamp", { 0, 0, repaintArea.getX(), 100 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto image = makeImage (100, 100);
        {
            juce::Graphics g (image);
            const auto clip = g.getClipBounds();
            g.setColour (juce::Colours::red);
            Theme::drawLevelLedIn (g, c.clip, led, 2, 5, true);
            // Even when it draws, the helper must hand back the caller's clip unchanged.
            EXPECT_EQ (g.getClipBounds(), clip);
            g.fillRect (0, 0, 10, 10); // with the caller's colour
        }

        if (c.drawn)
        {
            EXPECT_TRUE (imagesEqual (image, expected));
        }
        else
        {
            EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::red);
        }
    }
}

TEST (ThemeDrawPanelFace, TranslucentGradientWithRoundedCorners)
{
    auto image = makeImage (100, 100);
    {
        juce::Graphics g (image);
        Theme::drawPanelFace (g, { 0.0f, 0.0f, 100.0f, 100.0f }, 10.0f);
    }

    // Top and bottom rows show the gradient's two translucent ends. The corner pixel falls outside
    // the 10 px rounding.
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 0), juce::Colour (0xeb21252b), 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 99), juce::Colour (0xeb1a1d21), 2));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

//==============================================================================
TEST (ThemeDrawShadowedPanel, GlowImageGeometry)
{
    const juce::Rectangle<float> area { 5.0f, 7.0f, 100.0f, 50.0f };
    // The glow bounds are the area grown by 14 px on every side: 5 - 14 = -9, 7 - 14 = -7, 100 +
    // 28 = 128, 50 + 28 = 78. The image is half that size: 64 x 39.
    EXPECT_EQ (Theme::glowImageSize (area), juce::Point<int> (64, 39));
    EXPECT_EQ (Theme::glowBounds (area), juce::Rectangle<float> (-9.0f, -7.0f, 128.0f, 78.0f));

    // Half sizes round up: 101 + 28 = 129 gives 65, and 1 + 28 = 29 gives 15. A width of -30 gives
    // -2 and so -1, the value the empty-area test depends on.
    EXPECT_EQ (Theme::glowImageSize ({ 0.0f, 0.0f, 101.0f, 1.0f }), juce::Point<int> (65, 15));
    EXPECT_EQ (Theme::glowImageSize ({ 0.0f, 0.0f, -30.0f, 50.0f }).x, -1);
}

TEST (ThemeDrawShadowedPanel, GlowAroundTheOutlinedPanel)
{
    const juce::Colour accent { 0xff2fb6ff };
    auto image = makeImage (160, 110);
    {
        juce::Graphics g (image);
        Theme::drawShadowedPanel (g, { 30.0f, 30.0f, 100.0f, 50.0f }, accent, 10.0f);
    }

    // The face is not filled: its middle shows the glow at about the shape's alpha 140.
    const auto middle = image.getPixelAt (80, 55);
    EXPECT_NEAR (middle.getAlpha(), 140, 8);
    EXPECT_TRUE (coloursNear (middle.withAlpha ((juce::uint8) 255), accent, 4));

    // The blur spreads a few pixels outside; nothing lands beyond the 14 px margin.
    EXPECT_GT (image.getPixelAt (26, 55).getAlpha(), 10);
    // The area starts at x 30 and y 30 and ends at x 130, so the 14 px margin ends at x 16, y 16
    // and x 144. These points lie beyond it.
    EXPECT_EQ (image.getPixelAt (14, 55).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (80, 14).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (146, 55).getAlpha(), 0);

    // The outline adds to the glow along the edge.
    EXPECT_GT (image.getPixelAt (30, 55).getAlpha(), image.getPixelAt (32, 55).getAlpha());
}

// The helper sets its own colours, so whatever colour the caller left set must not tint the glow.
TEST (ThemeDrawShadowedPanel, GlowDoesNotDependOnTheCallersColour)
{
    const juce::Colour accent { 0xffff3b30 };
    const juce::Rectangle<float> area { 30.0f, 30.0f, 100.0f, 50.0f };
    auto opaque = makeImage (160, 110);
    auto afterTransparent = makeImage (160, 110);
    {
        juce::Graphics g (opaque);
        g.setColour (juce::Colours::white);
        Theme::drawShadowedPanel (g, area, accent, 10.0f);
    }
    {
        juce::Graphics g (afterTransparent);
        g.setColour (juce::Colours::transparentBlack);
        Theme::drawShadowedPanel (g, area, accent, 10.0f);
    }

    EXPECT_TRUE (imagesEqual (opaque, afterTransparent));
}

TEST (ThemeDrawShadowedPanel, EmptyOrNegativeAreaDrawsNothing)
{
    for (const auto area : { juce::Rectangle<float> (40.0f, 40.0f, -30.0f, 20.0f),
                             juce::Rectangle<float> (40.0f, 40.0f, 20.0f, -40.0f) })
    {
        auto image = makeImage (100, 100);
        {
            juce::Graphics g (image);
            Theme::drawShadowedPanel (g, area, juce::Colours::white, 10.0f);
        }
        EXPECT_TRUE (isBlank (image)) << area.toString();
    }
}

//==============================================================================
TEST (ThemeDrawInsetPanel, GradientWithBlueLightFromTheTop)
{
    auto image = makeImage (200, 100);
    {
        juce::Graphics g (image);
        Theme::drawInsetPanel (g, { 0.0f, 0.0f, 200.0f, 100.0f });
    }

    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 0), juce::Colour (0xff121417), 1));
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 99), juce::Colour (0xff1a1d21), 1));

    const auto topCentre = image.getPixelAt (100, 0);
    EXPECT_EQ (topCentre.getAlpha(), 255);
    // The expected blue is the base's blue with white blended in at alpha 13.
    EXPECT_NEAR (topCentre.getBlue(), 0x17 + (0xff - 0x17) * 13 / 255, 2);
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 99), juce::Colour (0xff1a1d21), 1)); // beyond the light
}

namespace
{
// The scan-line panel without its lines, to isolate them.
void drawScanlinePanelBase (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4d52), area.getX(), area.getY(),
                                             juce::Colour (0xff2a2c30), area.getX(), area.getBottom(), false));
    g.fillRect (area);
    g.setColour (juce::Colour (0x4c000000));
    g.drawRect (area, 1.0f);
}

juce::Image renderScanlines (juce::Rectangle<float> area, bool withLines)
{
    // The image is taller than the panels drawn into it, so rows below the panel can be checked
    // for no change.
    auto image = makeImage (20, 12, juce::Colours::black);
    juce::Graphics g (image);
    if (withLines)
        Theme::drawScanlinePanel (g, area);
    else
        drawScanlinePanelBase (g, area);
    return image;
}
} // namespace

TEST (ThemeDrawScanlinePanel, LinesOnEveryOtherRowOnly)
{
    // Half a pixel down, each 1 px line covers exactly one row.
    const juce::Rectangle<float> area { 0.0f, 0.5f, 20.0f, 6.0f };
    const auto panel = renderScanlines (area, true);
    const auto base = renderScanlines (area, false);

    for (int row = 0; row < 12; ++row)
    {
        const auto withLine = panel.getPixelAt (10, row);
        const auto without = base.getPixelAt (10, row);

        // The area spans y 0.5 to 6.5. Lines fall on rows 0, 2 and 4 and brighten red by at most
        // 10. Every other row, including all those below the panel, must match the base exactly.
        if (row == 0 || row == 2 || row == 4)
        {
            EXPECT_GT (withLine.getRed(), without.getRed()) << "row " << row;
            EXPECT_LE (withLine.getRed() - without.getRed(), 10) << "row " << row;
        }
        else
        {
            EXPECT_EQ (withLine, without) << "row " << row;
        }
    }
}

TEST (ThemeDrawScanlinePanel, ZeroHeightDrawsNoLine)
{
    // A panel of zero height draws no line at all.
    const juce::Rectangle<float> area { 0.0f, 3.5f, 20.0f, 0.0f };
    EXPECT_TRUE (imagesEqual (renderScanlines (area, true), renderScanlines (area, false)));
}

TEST (ThemeDrawScanlinePanel, LineAlphaFollowsTheContextRow)
{
    for (int row = 0; row < 200; ++row)
    {
        // At any row the line's alpha byte stays between 5 and 10. At row 0 it is exactly 0.02,
        // which is 5 of 255.
        const auto alpha = juce::Colours::white.withAlpha (Theme::scanlineAlpha ((float) row)).getAlpha();
        EXPECT_GE (alpha, 5);
        EXPECT_LE (alpha, 10);
    }
    EXPECT_FLOAT_EQ (Theme::scanlineAlpha (0.0f), 0.02f);
}

//==============================================================================
TEST (ThemeDrawing, HelpersNeverReduceTheClip)
{
    // All helpers are called in turn on one context, and none may leave its clip smaller.
    auto image = makeImage (120, 120);
    juce::Graphics g (image);
    const auto clip = g.getClipBounds();
    const juce::Rectangle<float> area { 10.0f, 10.0f, 60.0f, 40.0f };

    Theme::drawLed (g, area, juce::Colours::red, true);
    Theme::drawMeterLed (g, area, juce::Colours::red, false);
    Theme::drawMeterBezel (g, 60.0f, 40.0f);
    Theme::drawGlassReflection (g, area);
    Theme::drawClippedGlassReflection (g, area, 5.0f);
    Theme::drawLevelLedIn (g, clip, area, 3, 10, true);
    Theme::drawPanelFace (g, area, 6.0f);
    Theme::drawShadowedPanel (g, area, juce::Colours::red, 6.0f);
    Theme::drawInsetPanel (g, area);
    Theme::drawScanlinePanel (g, area);

    EXPECT_EQ (g.getClipBounds(), clip);
}
