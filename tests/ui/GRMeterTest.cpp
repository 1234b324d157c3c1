/*
 * Tests the gain-reduction LED meter on its own at the size it has in the default editor. The
 * fixture feeds it through two atomics, gain reduction in dB and power, that the meter reads on
 * each tick(); tick() updates the reading and returns whether a repaint is needed. Renders are
 * read back by sampling one pixel at each LED's centre to count the lit ones, and a small box
 * under the "0" label to measure its brightness.
 */
#include "WidgetTestSupport.h"

#include "ui/GRMeter.h"

#include <gtest/gtest.h>

using WidgetTest::brightest;

namespace
{
// The meter's size in an editor of 760 x 642.
constexpr int meterWidth = 388;
constexpr int meterHeight = 45;

// The atomics are declared before the meter so they exist when it takes their addresses.
struct GRMeterTest : ::testing::Test
{
    GRMeterTest() { meter.setSize (meterWidth, meterHeight); }

    juce::Image render() { return WidgetTest::renderOn (meter, WidgetTest::panelBackground); }

    // At 388 x 45 the inner area is 378 x 35: LEDs 8.56 px across on a 10.56 px pitch from x = 5.
    static juce::Point<int> ledCentre (int i)
    {
        // With 36 LEDs and 35 gaps of 2 px, d = (378 - 70) / 36 = 8.56 px. For LED 0 the centre is
        // x = 5 + 4.28 = 9 after truncation, and y = 5 + 10.85 = 15 for every LED.
        const auto d = (378.0f - 70.0f) / 36.0f;
        return { (int) (5.0f + (float) i * (d + 2.0f) + d / 2.0f), (int) (5.0f + 0.31f * 35.0f) };
    }

    static int countLit (const juce::Image& image)
    {
        int lit = 0;
        for (int i = 0; i < GRMeter::ledCount; ++i)
        {
            const auto centre = ledCentre (i);
            // An LED counts as lit when its brightest channel at the centre exceeds 0x80.
            if (brightest (image.getPixelAt (centre.x, centre.y)) > 0x80)
                ++lit;
        }
        return lit;
    }

    // The brightest pixel in the label row under the "0" at the row's left end.
    static int zeroLabelBrightness (const juce::Image& image)
    {
        // The box spans x 5 to 13 and y 27 to 39, under the left end of the label row.
        int result = 0;
        for (int y = 27; y < 40; ++y)
            for (int x = 5; x < 14; ++x)
                result = std::max (result, brightest (image.getPixelAt (x, y)));
        return result;
    }

    std::atomic<float> gainReduction { 0.0f };
    std::atomic<float> power { 1.0f };
    GRMeter meter { &gainReduction, &power };
};
} // namespace

TEST_F (GRMeterTest, LitLedsFollowTheGainReduction)
{
    // Lit count = roundf (dB / 24 x 36), the reading clamped to 0..24 dB.
    struct Case
    {
        float gainReductionDb;
        float shownDb;
        int lit;
    };

    // For example, 0.34 dB gives 0.34 / 24 x 36 = 0.51, which rounds to 1 LED, while 0.3 dB gives
    // 0.45 and none; 23.7 dB gives 35.55, so all 36. -3 dB reads 0 and 30 dB reads 24.
    const Case cases[] = {
        { -3.0f, 0.0f, 0 },
        { 0.0f, 0.0f, 0 },
        { 0.3f, 0.3f, 0 },
        { 0.34f, 0.34f, 1 },
        { 6.0f, 6.0f, 9 },
        { 12.0f, 12.0f, 18 },
        { 23.7f, 23.7f, 36 },
        { 24.0f, 24.0f, 36 },
        { 30.0f, 24.0f, 36 },
    };

    for (const auto& c : cases)
    {
        gainReduction = c.gainReductionDb;
        meter.tick();
        EXPECT_FLOAT_EQ (meter.getDisplayDb(), c.shownDb) << c.gainReductionDb;
        EXPECT_EQ (countLit (render()), c.lit) << c.gainReductionDb;
    }
}

TEST_F (GRMeterTest, RepaintsOnlyWhenTheLitCountOrThePowerChanges)
{
    EXPECT_TRUE (meter.tick()) << "the first tick repaints even at 0 dB";
    EXPECT_FALSE (meter.tick());

    // One LED per 2/3 dB, lit from a third of a dB on.
    struct Case
    {
        float gainReductionDb;
        bool repaints;
    };

    // The lit counts are 0, 1, 1, 2, 1, 1, 0: 0.9 dB (1.35) keeps 1 LED and does not repaint, 1.0
    // dB (1.5) rounds to 2 and repaints, 0.5 dB (0.75) drops back to 1 and repaints.
    const Case cases[] = {
        { 0.3f, false },
        { 0.34f, true },
        { 0.9f, false },
        { 1.0f, true },
        { 0.5f, true },
        { 0.34f, false },
        { 0.0f, true },
    };

    for (const auto& c : cases)
    {
        gainReduction = c.gainReductionDb;
        EXPECT_EQ (meter.tick(), c.repaints) << c.gainReductionDb;
    }

    // A power change repaints once in each direction even with the gain reduction unchanged.
    power = 0.0f;
    EXPECT_TRUE (meter.tick()) << "a power change repaints with the value unchanged";
    EXPECT_FALSE (meter.tick());
    power = 1.0f;
    EXPECT_TRUE (meter.tick());
}

// At 12 dB, 18 LEDs are lit. With power off the meter still follows the reading, yet no LED is lit
// and the "0" label falls below 0x40 from above 0x60.
TEST_F (GRMeterTest, PowerOffDarkensTheLedsAndDimsTheLabels)
{
    gainReduction = 12.0f;
    meter.tick();
    auto image = render();
    EXPECT_EQ (countLit (image), 18);
    const auto labelOn = zeroLabelBrightness (image);
    EXPECT_GT (labelOn, 0x60);

    power = 0.0f;
    meter.tick();
    EXPECT_FALSE (meter.isPowerOn());
    EXPECT_FLOAT_EQ (meter.getDisplayDb(), 12.0f) << "the reading is still followed";
    image = render();
    EXPECT_EQ (countLit (image), 0);
    EXPECT_LT (zeroLabelBrightness (image), 0x40);
}
