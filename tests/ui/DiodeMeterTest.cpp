#include "WidgetTestSupport.h"

#include "ui/DiodeMeter.h"

#include <gtest/gtest.h>

using WidgetTest::brightest;

namespace
{
// The display's size in an editor of 760 x 642.
constexpr int meterWidth = 438;
constexpr int meterHeight = 61;

// At 438 x 61 the inner area is 426 x 49: a 49 px scope, then the bar area from x = 65, 267 px
// wide, and the readout column from x = 342.
constexpr float barX = 65.0f;
constexpr float barWidth = 267.0f;
constexpr float innerHeight = 49.0f;

struct DiodeMeterTest : ::testing::Test
{
    DiodeMeterTest() { meter.setSize (meterWidth, meterHeight); }

    void settleAt (float clipAmount)
    {
        amount = clipAmount;
        for (int i = 0; i < 300; ++i)
            meter.tick();
    }

    juce::Image render() { return WidgetTest::renderOn (meter, WidgetTest::panelBackground); }

    // Ten 9 px LEDs on an 11 px pitch, centred in the bar area.
    static int countLit (const juce::Image& image)
    {
        const auto rowWidth = 10.0f * 9.0f + 18.0f;
        const auto x0 = barX + (barWidth - rowWidth) / 2.0f;
        const auto y = (int) (6.0f + 0.21f * innerHeight);
        int lit = 0;
        for (int j = 0; j < 10; ++j)
            if (brightest (image.getPixelAt ((int) (x0 + (float) j * 11.0f + 4.5f), y)) > 0x80)
                ++lit;
        return lit;
    }

    // A pixel in the middle row of the bar track at the given proportion of its width.
    static juce::Colour barPixel (const juce::Image& image, float proportion)
    {
        const auto trackTop = 6.0f + 0.42f * innerHeight + 6.0f;
        const auto trackHeight = 0.58f * innerHeight - 6.0f;
        return image.getPixelAt ((int) (barX + proportion * barWidth), (int) (trackTop + trackHeight / 2.0f));
    }

    std::atomic<float> amount { 0.0f };
    std::atomic<float> power { 1.0f };
    DiodeMeter meter { &amount, &power };
};
} // namespace

TEST_F (DiodeMeterTest, SmoothsWithFastRiseAndSlowFall)
{
    amount = 1.0f;
    meter.tick();
    EXPECT_NEAR (meter.getDisplayAmount(), 0.45f, 1.0e-6f);
    meter.tick();
    EXPECT_NEAR (meter.getDisplayAmount(), 0.6975f, 1.0e-6f);

    settleAt (1.0f);
    amount = 0.0f;
    meter.tick();
    EXPECT_NEAR (meter.getDisplayAmount(), 0.9f, 1.0e-5f);
}

TEST_F (DiodeMeterTest, AmountsOutsideZeroToOneAreClamped)
{
    settleAt (2.5f);
    EXPECT_NEAR (meter.getDisplayAmount(), 1.0f, 1.0e-5f);
    settleAt (-1.0f);
    EXPECT_NEAR (meter.getDisplayAmount(), 0.0f, 1.0e-5f);
}

TEST_F (DiodeMeterTest, RepaintsWhileTheAmountMovesAndStopsOnceSettled)
{
    EXPECT_TRUE (meter.tick()) << "the first tick repaints even at 0";
    EXPECT_FALSE (meter.tick());

    amount = 0.003f; // moves the display by 0.00135: a third of a pixel at the end of the bar
    EXPECT_TRUE (meter.tick());

    settleAt (0.4f);
    EXPECT_FALSE (meter.tick()) << "settled";

    power = 0.0f;
    const auto before = meter.getDisplayAmount();
    EXPECT_TRUE (meter.tick());
    EXPECT_EQ (meter.getDisplayAmount(), before) << "power does not reset the shown amount";
}

TEST_F (DiodeMeterTest, ReadoutText)
{
    EXPECT_EQ (DiodeMeter::formatReadout (1.0f, true), "100.0%");
    EXPECT_EQ (DiodeMeter::formatReadout (0.4567f, true), "45.7%");
    EXPECT_EQ (DiodeMeter::formatReadout (0.0f, true), "0.0%");
    EXPECT_EQ (DiodeMeter::formatReadout (0.8f, false), "0.0%");
}

TEST_F (DiodeMeterTest, SegmentsAndBarFollowTheShownAmount)
{
    // Lit LEDs = roundf (10 x amount).
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.04f, 0 }, { 0.06f, 1 }, { 0.26f, 3 }, { 0.5f, 5 }, { 1.0f, 10 } };

    for (const auto& [clipAmount, expectedLit] : cases)
    {
        settleAt (clipAmount);
        EXPECT_EQ (countLit (render()), expectedLit) << clipAmount;
    }

    settleAt (0.5f);
    auto image = render();
    EXPECT_GT (brightest (barPixel (image, 0.25f)), 0x80) << "filled half";
    EXPECT_LT (brightest (barPixel (image, 0.75f)), 0x40) << "empty track";

    settleAt (0.0f);
    EXPECT_LT (brightest (barPixel (render(), 0.0f + 0.02f)), 0x40) << "no fill at zero";
}

TEST_F (DiodeMeterTest, PowerOffShowsDarkLedsAndAnEmptyTrack)
{
    settleAt (1.0f);
    power = 0.0f;
    meter.tick();
    const auto image = render();
    EXPECT_EQ (countLit (image), 0);
    EXPECT_LT (brightest (barPixel (image, 0.25f)), 0x40);
    EXPECT_GT (meter.getDisplayAmount(), 0.5f) << "the shown amount decays only at the fall rate";
}
