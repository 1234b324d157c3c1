/*
 * Tests NeedleMeter's ballistics, its clamping in each mode, sinking and dimming at power off, the
 * mode buttons and click snapping, its layout, and where the needle is drawn. The fixture feeds
 * the meter from four atomics, which tests set before calling tick or clicking. A click snaps the
 * needle to the current clamped reading, so tests use it to skip the travel, while settle() runs
 * enough ticks for the needle to reach its steady value. Rendered images are checked by colour
 * near points derived from the dial's geometry.
 */
#include "WidgetTestSupport.h"

#include "ui/NeedleMeter.h"

#include <gtest/gtest.h>

#include <cmath>

using WidgetTest::mouseDownAt;

namespace
{
// The mode numbers the constructor and getModeButtonArea take; button m sits m button-heights down
// the column, as LayoutWithModeButtons shows.
enum Mode
{
    inputMode = 0,
    gainReductionMode = 1,
    outputMode = 2
};

void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f);
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f);
}

struct Sources
{
    std::atomic<float> input { -60.0f };
    std::atomic<float> gainReduction { 0.0f };
    std::atomic<float> output { -60.0f };
    std::atomic<float> power { 1.0f };
};

// The main meter of an editor of 760 x 642: 220 x 96 with mode buttons.
struct NeedleMeterTest : ::testing::Test
{
    // The true selects the layout with mode buttons.
    explicit NeedleMeterTest (int initialMode = gainReductionMode)
        : meter (&sources.input, &sources.gainReduction, &sources.output, &sources.power, true, initialMode)
    {
        meter.setSize (220, 96);
    }

    void click (juce::Point<float> position) { meter.mouseDown (mouseDownAt (meter, position)); }
    // Clicks the centre of the button for that mode.
    void clickButton (int buttonMode) { click (meter.getModeButtonArea (buttonMode).getCentre()); }

    void settle()
    {
        // 300 ticks bring the smoothing within the 1e-4 tolerances the tests use.
        for (int i = 0; i < 300; ++i)
            meter.tick();
    }

    // Drawn over the panel colour, so colour checks see an opaque base rather than transparency.
    juce::Image render() { return WidgetTest::renderOn (meter, WidgetTest::panelBackground); }

    // The point halfway up a needle drawn at the given angle in degrees from vertical.
    juce::Point<int> pointOnNeedle (float degrees) const
    {
        const auto dial = meter.getDialArea();
        const auto cx = dial.getCentreX();
        const auto cy = dial.getBottom() - 6.0f;
        // Worked at 220 x 96: the dial is 170 x 70 at (4, 4), so the pivot is (89, 68) and the
        // radius is (0.78 x 70 x 0.7 - 7) / 2 = 15.61 px. Positive angles lean right, since x
        // grows with sin and y shrinks with cos.
        const auto radius = (0.78f * dial.getHeight() * 0.7f - 7.0f) / 2.0f;
        const auto angle = juce::degreesToRadians (degrees);
        return { (int) (cx + std::sin (angle) * radius), (int) (cy - std::cos (angle) * radius) };
    }

    // Where the needle crosses a pixel column: the red-weighted centre of the column's bright
    // pixels between the scale numbers and the pivot cap, to a fraction of a pixel.
    static float needleRowAt (const juce::Image& image, int column)
    {
        auto weightSum = 0.0f;
        auto weightedRows = 0.0f;
        for (int y = 40; y < 64; ++y)
        {
            // Only red above 0x60 counts, weighted by its excess; rows 40 to 63 skip the scale
            // numbers and the pivot cap, and y + 0.5 is the pixel's centre.
            const auto weight = (float) std::max (0, (int) image.getPixelAt (column, y).getRed() - 0x60);
            weightSum += weight;
            weightedRows += weight * ((float) y + 0.5f);
        }
        // -1 means no bright pixel was found in the column.
        return weightSum > 0.0f ? weightedRows / weightSum : -1.0f;
    }

    Sources sources;
    NeedleMeter meter;
};

struct NeedleMeterInInputModeTest : NeedleMeterTest
{
    // The same fixture, starting in input mode.
    NeedleMeterInInputModeTest() : NeedleMeterTest (inputMode) {}
};

// Thresholds for the amber gain-reduction needle and for blue, used by the output needle and the
// selected button's outline.
bool isAmber (juce::Colour c)
{
    return c.getRed() > 0xb0 && c.getGreen() > 0x70 && c.getBlue() < 0x50;
}

bool isBlue (juce::Colour c)
{
    return c.getBlue() > 0xb0 && c.getRed() < 0x70;
}

// True when a pixel within one pixel of the point passes the test (antialiased lines).
template <typename Test>
bool anyNear (const juce::Image& image, juce::Point<int> point, Test test)
{
    // Scans the 3 x 3 block around the point, so an antialiased line that misses the exact pixel
    // still counts.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (test (image.getPixelAt (point.x + dx, point.y + dy)))
                return true;
    return false;
}
} // namespace

TEST_F (NeedleMeterTest, FirstTickRepaintsAndTheNeedleStartsAtZero)
{
    EXPECT_EQ (meter.getNeedleValue(), 0.0f);
    EXPECT_TRUE (meter.tick());
    EXPECT_FALSE (meter.tick()) << "a steady 0 dB gain reduction costs no painting";
}

TEST_F (NeedleMeterTest, BallisticsRiseFasterThanTheyFall)
{
    // Worked rise: one tick covers 0.45 of the distance, so 0 + 0.45 x 10 = 4.5.
    sources.gainReduction = 10.0f;
    meter.tick();
    EXPECT_NEAR (meter.getNeedleValue(), 4.5f, 1.0e-5f);

    // (50, 30) lies in the dial, not on a button: the needle snaps to 10 and the mode stays.
    click ({ 50.0f, 30.0f }); // snaps to the reading
    sources.gainReduction = 0.0f;
    // Worked fall: one tick covers 0.1 of the distance, so 10 - 0.1 x 10 = 9.
    meter.tick();
    EXPECT_NEAR (meter.getNeedleValue(), 9.0f, 1.0e-5f);
}

TEST_F (NeedleMeterTest, RepaintsWhileTheNeedleMovesAndStopsOnceSettled)
{
    meter.tick();
    // A 0.009 step must still repaint, so even small motion redraws.
    sources.gainReduction = 0.02f; // the needle moves 0.009
    EXPECT_TRUE (meter.tick());

    settle();
    EXPECT_FALSE (meter.tick()) << "settled";

    // The power change repaints at once; after settling the needle rests at the mode's low end and
    // ticks stop repainting.
    sources.power = 0.0f;
    EXPECT_TRUE (meter.tick()) << "power off repaints";
    settle();
    EXPECT_FALSE (meter.tick()) << "sunk to the low end";
}

TEST_F (NeedleMeterInInputModeTest, ReadingsOutsideTheRangePinTheNeedle)
{
    // Input and output clamp to -24..+3 dB, gain reduction to 0..24 dB.
    struct Case
    {
        int mode;
        float reading;
        float settled;
    };

    const Case cases[] = {
        { inputMode, -40.0f, -24.0f },
        { inputMode, 9.0f, 3.0f },
        { gainReductionMode, 30.0f, 24.0f },
        { gainReductionMode, -2.0f, 0.0f },
        { outputMode, -100.0f, -24.0f },
        { outputMode, 6.0f, 3.0f },
    };

    for (const auto& c : cases)
    {
        // All three sources share the reading, so whichever mode the button selects sees it.
        sources.input = sources.gainReduction = sources.output = c.reading;
        clickButton (c.mode);
        ASSERT_EQ (meter.getMode(), c.mode);
        settle();
        EXPECT_NEAR (meter.getNeedleValue(), c.settled, 1.0e-4f) << c.mode << " " << c.reading;
    }

    EXPECT_EQ (NeedleMeter::formatReadout (-24.0f), "-24.0 dB");
    EXPECT_EQ (NeedleMeter::formatReadout (12.0f), "12.0 dB");
    // One decimal and " dB": -3.46 rounds to -3.5.
    EXPECT_EQ (NeedleMeter::formatReadout (-3.46f), "-3.5 dB");
}

TEST_F (NeedleMeterInInputModeTest, PowerOffSinksTheNeedleToTheLowEnd)
{
    sources.input = -3.0f;
    sources.gainReduction = 12.0f;
    // In input mode the click snaps the needle to -3, before the power goes off.
    click ({ 50.0f, 30.0f });
    sources.power = 0.0f;
    meter.tick();
    // Worked: the power-off fall uses the same 0.1 step, toward -24: -3 + 0.1 x (-21) = -5.1.
    EXPECT_NEAR (meter.getNeedleValue(), -3.0f + 0.1f * (-24.0f + 3.0f), 1.0e-4f);
    settle();
    EXPECT_NEAR (meter.getNeedleValue(), -24.0f, 1.0e-4f);

    // Switching to gain reduction snaps to 12 even with the power off, then settling sinks to 0,
    // the low end of that range.
    clickButton (gainReductionMode);
    EXPECT_EQ (meter.getNeedleValue(), 12.0f) << "a click snaps to the reading whatever the power";
    settle();
    EXPECT_NEAR (meter.getNeedleValue(), 0.0f, 1.0e-4f);
}

TEST_F (NeedleMeterInInputModeTest, ModeButtonsSwitchAndSnapTheNeedle)
{
    sources.input = -6.0f;
    sources.gainReduction = 30.0f;
    sources.output = -12.0f;

    clickButton (gainReductionMode);
    EXPECT_EQ (meter.getMode(), gainReductionMode);
    // 30 dB is clamped to 24, and the switch places the needle there directly.
    EXPECT_EQ (meter.getNeedleValue(), 24.0f) << "the clamped reading, with no travel";

    clickButton (outputMode);
    EXPECT_EQ (meter.getMode(), outputMode);
    EXPECT_EQ (meter.getNeedleValue(), -12.0f);

    sources.output = -9.0f;
    // The dial's centre is not on any button.
    click (meter.getDialArea().getCentre());
    EXPECT_EQ (meter.getMode(), outputMode) << "a click beside the buttons keeps the mode";
    EXPECT_EQ (meter.getNeedleValue(), -9.0f) << "yet snaps to the reading";

    // Left and top edges are inside a button, right and bottom edges outside.
    const auto in = meter.getModeButtonArea (inputMode);
    click (in.getTopLeft());
    EXPECT_EQ (meter.getMode(), inputMode);
    // A button's bottom edge is the top edge of the next one down, so this click selects gain
    // reduction.
    click ({ in.getX() + 1.0f, in.getBottom() });
    EXPECT_EQ (meter.getMode(), gainReductionMode);
}

TEST_F (NeedleMeterTest, LayoutWithModeButtons)
{
    for (int m = inputMode; m <= outputMode; ++m)
        expectRect (meter.getModeButtonArea (m), { 178.0f, 4.0f + (float) m * 88.0f / 3.0f, 38.0f, 88.0f / 3.0f });

    // The dial takes the rest of the width (178 - 4 - 4 = 170), with the 18 px readout beneath it.
    expectRect (meter.getDialArea(), { 4.0f, 4.0f, 170.0f, 70.0f });
    expectRect (meter.getReadoutArea(), { 4.0f, 74.0f, 170.0f, 18.0f });
}

TEST (NeedleMeterWithoutButtons, IgnoresClicksAndUsesTheFullWidth)
{
    Sources sources;
    // false means no buttons: the meter takes no clicks and the dial spans 158 - 8 = 150.
    NeedleMeter meter (&sources.input, &sources.gainReduction, &sources.output, &sources.power, false, outputMode);
    meter.setSize (158, 96);

    bool interceptsSelf = true, interceptsChildren = true;
    meter.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf);
    EXPECT_FALSE (interceptsChildren);

    expectRect (meter.getDialArea(), { 4.0f, 4.0f, 150.0f, 70.0f });
    expectRect (meter.getReadoutArea(), { 4.0f, 74.0f, 150.0f, 18.0f });
    for (int m = inputMode; m <= outputMode; ++m)
        EXPECT_TRUE (meter.getModeButtonArea (m).isEmpty());
}

TEST_F (NeedleMeterTest, NeedleSitsAtTheEndsOfTheArc)
{
    // Gain reduction: 0 dB at -62 degrees, 24 dB at +62 degrees, in amber.
    sources.gainReduction = 0.0f;
    click ({ 50.0f, 30.0f });
    auto image = render();
    EXPECT_TRUE (anyNear (image, pointOnNeedle (-62.0f), isAmber));
    EXPECT_FALSE (anyNear (image, pointOnNeedle (62.0f), isAmber));
    EXPECT_FALSE (anyNear (image, pointOnNeedle (0.0f), isAmber));

    sources.gainReduction = 24.0f;
    click ({ 50.0f, 30.0f });
    image = render();
    EXPECT_TRUE (anyNear (image, pointOnNeedle (62.0f), isAmber));
    EXPECT_FALSE (anyNear (image, pointOnNeedle (-62.0f), isAmber));

    // Precisely: 22.5 px either side of the pivot (89, 68) a needle at 62 degrees from vertical
    // runs 22.5 / tan (62 degrees) = 11.96 px above the pivot.
    const auto rise = 22.5f / std::tan (juce::degreesToRadians (62.0f));
    EXPECT_NEAR (needleRowAt (image, 111), 68.0f - rise, 0.35f);
    // -5 dB clamps to 0, the left end, so the check uses the mirrored column.
    sources.gainReduction = -5.0f;
    click ({ 50.0f, 30.0f });
    EXPECT_NEAR (needleRowAt (render(), 66), 68.0f - rise, 0.35f);

    // Output, in blue: -10.5 dB is the middle of the -24..+3 dB span, so the needle stands upright.
    clickButton (outputMode);
    sources.output = -10.5f;
    click ({ 50.0f, 30.0f });
    image = render();
    EXPECT_TRUE (anyNear (image, pointOnNeedle (0.0f), isBlue));
    EXPECT_FALSE (anyNear (image, pointOnNeedle (-62.0f), isBlue));

    sources.output = 3.0f;
    click ({ 50.0f, 30.0f });
    EXPECT_TRUE (anyNear (render(), pointOnNeedle (62.0f), isBlue));
}

TEST_F (NeedleMeterTest, PowerOffDimsTheNeedleButNotTheButtons)
{
    sources.gainReduction = 24.0f;
    click ({ 50.0f, 30.0f });
    sources.power = 0.0f;
    // The tick lets the meter see the power change before the render.
    meter.tick();
    const auto image = render();
    EXPECT_FALSE (anyNear (image, pointOnNeedle (62.0f), [] (juce::Colour c) { return c.getRed() > 0x60; }))
        << "accent drawn at 0.15 of its alpha";

    // The selected button's outline keeps its full blue on the left edge of the pill.
    const auto button = meter.getModeButtonArea (gainReductionMode);
    // x + 2 on the button's centre row falls on the left edge of the pill's outline.
    EXPECT_TRUE (anyNear (image, { (int) button.getX() + 2, (int) button.getCentreY() }, isBlue));
}

TEST (NeedleMeterUnknownMode, BehavesAsOutputWithNoButtonSelected)
{
    Sources sources;
    sources.output = -6.0f;
    sources.input = 0.0f;
    // Mode 7 is outside 0 to 2: the needle follows the output source, not the input at 0 dB, and
    // no button outline shows blue.
    NeedleMeter meter (&sources.input, &sources.gainReduction, &sources.output, &sources.power, true, 7);
    meter.setSize (220, 96);

    for (int i = 0; i < 300; ++i)
        meter.tick();
    EXPECT_NEAR (meter.getNeedleValue(), -6.0f, 1.0e-4f);

    const auto image = WidgetTest::renderOn (meter, WidgetTest::panelBackground);

    for (int m = inputMode; m <= outputMode; ++m)
    {
        const auto button = meter.getModeButtonArea (m);
        EXPECT_FALSE (anyNear (image, { (int) button.getX() + 2, (int) button.getCentreY() }, isBlue)) << m;
    }
}
