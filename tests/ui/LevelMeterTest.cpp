#include "WidgetTestSupport.h"

#include "ui/LevelMeter.h"

#include <gtest/gtest.h>

#include <limits>

using WidgetTest::brightest;
using WidgetTest::mouseDownAt;

namespace
{
// The meter's size in an editor of 760 x 642.
constexpr int meterWidth = 35;
constexpr int meterHeight = 568;
constexpr juce::uint32 startMs = 1000000;

struct LevelMeterTest : ::testing::Test
{
    LevelMeterTest() { meter.setSize (meterWidth, meterHeight); }

    // Ticks with a steady reading until the smoothing has settled, on the real counter so that
    // paint (which reads the counter itself) sees a clip stamped here as fresh.
    void settleAt (float readingDb)
    {
        level = readingDb;
        for (int i = 0; i < 200; ++i)
            meter.tick (juce::Time::getMillisecondCounter());
    }

    // Forces a repaint request so that the painted level equals the shown level.
    void markPainted()
    {
        const auto powerBefore = power.load();
        power = powerBefore > 0.5f ? 0.0f : 1.0f;
        meter.tick (startMs);
        power = powerBefore;
        meter.tick (startMs);
    }

    juce::Image render() { return WidgetTest::render (meter); }

    // Centre of segment i (0 = bottom) at 35 x 568, where the 34 segments fill the bar exactly.
    juce::Point<int> segmentCentre (int i) const
    {
        const auto bar = meter.getBarArea();
        const auto s = (bar.getHeight() - 66.0f) / 34.0f;
        return { juce::roundToInt (bar.getCentreX()), juce::roundToInt (bar.getBottom() - (float) i * (s + 2.0f) - s / 2.0f) };
    }

    int countLitSegments (const juce::Image& image) const
    {
        int lit = 0;
        for (int i = 0; i < LevelMeter::segmentCount; ++i)
        {
            const auto centre = segmentCentre (i);
            if (brightest (image.getPixelAt (centre.x, centre.y)) > 0x80)
                ++lit;
        }
        return lit;
    }

    bool ledLooksLit (const juce::Image& image) const
    {
        const auto centre = meter.getLedArea().getCentre().roundToInt();
        const auto c = image.getPixelAt (centre.x, centre.y);
        return c.getRed() > 0xc0 && c.getGreen() < 0x90;
    }

    void clickAt (juce::Point<float> position) { meter.mouseDown (mouseDownAt (meter, position)); }

    std::atomic<float> level { -60.0f };
    std::atomic<bool> clip { false };
    std::atomic<float> power { 1.0f };
    LevelMeter meter { &level, &clip, &power };
};
} // namespace

TEST_F (LevelMeterTest, RepaintsOnlyWhenWhatItShowsChanges)
{
    EXPECT_TRUE (meter.tick (startMs)) << "the first tick repaints even at the floor";
    EXPECT_FALSE (meter.tick (startMs));

    // -20 dB lights 10 segments and reads "-20.0"; the readout has a tenth of a dB to go either
    // way before its text changes, the segments a good deal more.
    settleAt (-20.02f);
    ASSERT_EQ (LevelMeter::formatReadout (meter.getDisplayDb(), -60.0f, true), "-20.0");
    markPainted();

    struct Case
    {
        float shownDb;
        bool repaints;
    };

    const Case cases[] = {
        { -20.04f, false }, // same text, same segments
        { -19.97f, false },
        { -20.06f, true }, // "-20.1"
        { -20.08f, false },
        { -19.94f, true }, // "-19.9"
        { -12.0f, true },  // segments and text
    };

    for (const auto& c : cases)
    {
        // One tick reaching exactly the wanted value: a rise covers 0.6 of the distance, a fall 0.12.
        const auto from = meter.getDisplayDb();
        level = from + (c.shownDb - from) / (c.shownDb > from ? 0.6f : 0.12f);
        EXPECT_EQ (meter.tick (startMs), c.repaints) << c.shownDb;
        EXPECT_NEAR (meter.getDisplayDb(), c.shownDb, 1.0e-4f);
    }

    power = 0.0f;
    level = meter.getDisplayDb();
    EXPECT_TRUE (meter.tick (startMs)) << "a power change repaints with the level unchanged";
}

TEST_F (LevelMeterTest, SmoothsWithFastRiseAndSlowFall)
{
    level = -20.0f;
    meter.tick (startMs);
    EXPECT_NEAR (meter.getDisplayDb(), -36.0f, 1.0e-4f);

    settleAt (-20.0f);
    level = -60.0f;
    meter.tick (startMs);
    EXPECT_NEAR (meter.getDisplayDb(), -24.8f, 1.0e-3f);
}

TEST_F (LevelMeterTest, ReadingsOutsideTheRangeAreClamped)
{
    settleAt (6.0f);
    EXPECT_NEAR (meter.getDisplayDb(), 0.0f, 1.0e-4f);

    settleAt (-90.0f);
    EXPECT_NEAR (meter.getDisplayDb(), -60.0f, 1.0e-4f);

    settleAt (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (std::isnan (meter.getDisplayDb()));
}

TEST_F (LevelMeterTest, ReadoutText)
{
    struct Case
    {
        float shownDb;
        bool powerOn;
        const char* text;
    };

    const Case cases[] = {
        { -60.0f, true, "-INF" },
        { -59.5f, true, "-INF" },
        { -59.4f, true, "-59.4" },
        { -12.34f, true, "-12.3" },
        { 0.0f, true, "0.0" },
        { -12.0f, false, "-INF" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LevelMeter::formatReadout (c.shownDb, -60.0f, c.powerOn), c.text) << c.shownDb << (c.powerOn ? " on" : " off");
}

TEST_F (LevelMeterTest, ClipLedHoldsForTwoSecondsAfterTheLastClip)
{
    meter.tick (startMs);
    clip = true;
    EXPECT_TRUE (meter.tick (startMs + 100)) << "lighting the LED repaints";
    EXPECT_TRUE (meter.isClipLedLit (startMs + 100));

    // While the flag stays set every tick restarts the hold.
    EXPECT_FALSE (meter.tick (startMs + 1500));
    clip = false;
    EXPECT_FALSE (meter.tick (startMs + 3499));
    EXPECT_TRUE (meter.isClipLedLit (startMs + 3499));
    EXPECT_TRUE (meter.tick (startMs + 3500)) << "the hold running out repaints";
    EXPECT_FALSE (meter.isClipLedLit (startMs + 3500));
}

TEST_F (LevelMeterTest, ClipHoldSurvivesTheMillisecondCounterWrapping)
{
    const juce::uint32 beforeWrap = 0xffffffffu - 500u;
    clip = true;
    meter.tick (beforeWrap);
    clip = false;

    EXPECT_TRUE (meter.isClipLedLit (beforeWrap + 1500u)); // wrapped to 999
    EXPECT_FALSE (meter.isClipLedLit (beforeWrap + 2000u));
}

TEST_F (LevelMeterTest, ClickOnTheLedAcknowledgesTheClip)
{
    const auto led = meter.getLedArea();
    clip = true;
    meter.tick (startMs);

    clickAt ({ led.getRight(), led.getCentreY() });  // right edge is outside
    clickAt ({ led.getCentreX(), led.getBottom() }); // bottom edge is outside
    EXPECT_TRUE (meter.isClipLedLit (startMs));

    clickAt (led.getTopLeft());
    EXPECT_FALSE (meter.isClipLedLit (startMs));

    // The next tick that sees the flag lights the LED again.
    meter.tick (startMs + 33);
    EXPECT_TRUE (meter.isClipLedLit (startMs + 33));
}

TEST_F (LevelMeterTest, ClickWhileDarkIsClearedByTheNextClip)
{
    meter.tick (startMs);
    clickAt (meter.getLedArea().getCentre());
    EXPECT_FALSE (meter.isClipLedLit (startMs));

    clip = true;
    meter.tick (startMs + 33);
    EXPECT_TRUE (meter.isClipLedLit (startMs + 33));
}

TEST_F (LevelMeterTest, PowerOffDarkensButKeepsSmoothingAndStampingClips)
{
    settleAt (-6.0f);
    power = 0.0f;
    level = -30.0f;
    clip = true;
    EXPECT_TRUE (meter.tick (startMs)) << "a power change repaints";
    EXPECT_FALSE (meter.isPowerOn());
    EXPECT_FALSE (meter.isClipLedLit (startMs));
    EXPECT_NEAR (meter.getDisplayDb(), -6.0f + 0.12f * (-30.0f + 6.0f), 1.0e-3f);

    // Power returning within the hold shows the clip that arrived while it was off.
    clip = false;
    power = 1.0f;
    EXPECT_TRUE (meter.tick (startMs + 1000));
    EXPECT_TRUE (meter.isClipLedLit (startMs + 1000));

    power = 0.5f; // the threshold itself counts as off
    meter.tick (startMs + 1033);
    EXPECT_FALSE (meter.isPowerOn());
}

// A power value that is NaN or infinite counts as the default (on), as it does for the block the
// processor runs: the meters never go dark while the audio is processed.
TEST_F (LevelMeterTest, ANonFinitePowerValueCountsAsOn)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        power = 0.0f;
        meter.tick (startMs);
        ASSERT_FALSE (meter.isPowerOn());

        power = bad;
        EXPECT_TRUE (meter.tick (startMs + 33)) << "a power change repaints";
        EXPECT_TRUE (meter.isPowerOn());
    }
}

TEST (LevelMeterLayout, LedSizeFollowsTheWidth)
{
    std::atomic<float> level { -60.0f }, power { 1.0f };
    std::atomic<bool> clip { false };
    LevelMeter meter { &level, &clip, &power };

    const std::pair<int, float> cases[] = { { 10, 10.0f }, { 18, 10.0f }, { 30, 16.5f }, { 40, 22.0f }, { 60, 22.0f } };

    for (const auto& [width, ledSize] : cases)
    {
        meter.setSize (width, 400);
        EXPECT_FLOAT_EQ (meter.getLedArea().getWidth(), ledSize) << width;
        EXPECT_FLOAT_EQ (meter.getLedArea().getCentreX(), (float) width / 2.0f) << width;
    }

    // No taller than the LED row: the bar and the readout are empty.
    meter.setSize (35, 29);
    EXPECT_TRUE (meter.getBarArea().isEmpty());
    EXPECT_TRUE (meter.getReadoutArea().isEmpty());
}

TEST_F (LevelMeterTest, LayoutAtEditorSize)
{
    auto expectNear = [] (juce::Rectangle<float> actual, juce::Rectangle<float> expected) {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-4f);
        EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-4f);
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-4f);
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-4f);
    };
    expectNear (meter.getLedArea(), { 7.875f, 4.0f, 19.25f, 19.25f });
    expectNear (meter.getBarArea(), { 0.0f, 29.25f, 35.0f, 522.75f });
    // The readout is the bottom 16 px: 552 + 16 = 568.
    expectNear (meter.getReadoutArea(), { 0.0f, 552.0f, 35.0f, 16.0f });
}

TEST_F (LevelMeterTest, LitSegmentsFollowTheShownLevel)
{
    // Lit count = round (34 x scale position).
    const std::pair<float, int> cases[] = {
        { -60.0f, 0 },
        { -30.0f, 8 },
        { -12.0f, 13 },
        { -6.5f, 20 },
        { -1.0f, 27 },
        { 0.0f, 34 },
        { 3.0f, 34 },
    };

    for (const auto& [readingDb, expectedLit] : cases)
    {
        settleAt (readingDb);
        EXPECT_EQ (countLitSegments (render()), expectedLit) << readingDb << " dB";
    }
}

TEST_F (LevelMeterTest, PowerOffRendersEverythingDark)
{
    clip = true;
    settleAt (0.0f);
    auto image = render();
    EXPECT_EQ (countLitSegments (image), 34);
    EXPECT_TRUE (ledLooksLit (image));

    const auto readout = meter.getReadoutArea().reduced (2.0f).toNearestInt();
    auto brightestBlue = [&] (const juce::Image& img) {
        int blue = 0;
        for (int y = readout.getY(); y < readout.getBottom(); ++y)
            for (int x = readout.getX(); x < readout.getRight(); ++x)
                blue = std::max (blue, (int) img.getPixelAt (x, y).getBlue());
        return blue;
    };
    EXPECT_GT (brightestBlue (image), 0xc0) << "the readout is drawn at full strength";

    power = 0.0f;
    meter.tick (startMs);
    image = render();
    EXPECT_EQ (countLitSegments (image), 0);
    EXPECT_FALSE (ledLooksLit (image));
    EXPECT_LT (brightestBlue (image), 0x70) << "the readout is dimmed";
}
