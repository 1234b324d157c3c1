/*
 * Tests NuclearLogo's clip-driven glitch animation and how it draws. The fixture hands the logo
 * pointers to two atomic clip flags, which it reads on each tick. Timing tests set a flag, call
 * advanceGlitch once per tick, and read back the jitter, glitch level and frame counter;
 * advanceGlitch's return value says whether that tick needs a repaint. Drawing tests render
 * through WidgetTest::render, then probe single pixels or count pixels in the two ghost colours.
 */
#include "WidgetTestSupport.h"

#include "ui/NuclearLogo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using WidgetTest::coloursNear;

namespace
{
const juce::Colour logoAmber { 0xffffc400 };

struct LogoFixture : ::testing::Test
{
    // A square 130 x 130 box puts the emblem's centre at pixel (65, 65), which the drawing tests
    // probe.
    LogoFixture() { logo.setBounds (0, 0, 130, 130); }

    // Number of red-ghost and cyan-ghost pixels in a rendering.
    static std::pair<int, int> countGhostPixels (const juce::Image& image)
    {
        int red = 0;
        int cyan = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts only when it is reasonably opaque, with one strong channel and
                // two weak ones. A red > 200 pixel fails the cyan test's red < 60, so no pixel is
                // counted twice.
                if (c.getAlpha() > 60 && c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60)
                    ++red;
                if (c.getAlpha() > 60 && c.getRed() < 60 && c.getGreen() > 200 && c.getBlue() > 200)
                    ++cyan;
            }
        return { red, cyan };
    }

    // The flags are declared before the logo, so they are built before it and destroyed after it.
    // The logo holds their addresses for its whole life.
    std::atomic<bool> inputClipped { false };
    std::atomic<bool> outputClipped { false };
    NuclearLogo logo { &inputClipped, &outputClipped };
};
} // namespace

//==============================================================================
TEST_F (LogoFixture, AtRestItNeverRepaints)
{
    // Both flags are false here, so no tick may trigger a glitch or ask for a repaint.
    for (int tick = 0; tick < 100; ++tick)
        ASSERT_FALSE (logo.advanceGlitch()) << tick;

    EXPECT_EQ (logo.getGlitchLevel(), 0.0f);
    EXPECT_EQ (logo.getFrameCounter(), 0);
}

TEST_F (LogoFixture, FirstTriggerUsesTheSeededOffsetsAndDecaysToRest)
{
    // The flag is up for a single tick only. That one tick is enough to trigger the glitch.
    outputClipped = true;
    EXPECT_TRUE (logo.advanceGlitch());
    outputClipped = false;

    EXPECT_NEAR (logo.getJitterX(), -10.998f, 1.0e-3f);
    EXPECT_NEAR (logo.getJitterY(), 3.711f, 1.0e-3f);
    // The expected numbers fit a drop of 0.045 per tick: 0.955 after tick 1, 0.01 after tick 22,
    // and tick 23 reaches 0.
    EXPECT_NEAR (logo.getGlitchLevel(), 0.955f, 1.0e-6f);

    // 22 more repainting ticks bring it to rest; the tick after that draws nothing new.
    for (int tick = 2; tick <= 23; ++tick)
        ASSERT_TRUE (logo.advanceGlitch()) << tick;
    EXPECT_EQ (logo.getGlitchLevel(), 0.0f);
    EXPECT_EQ (logo.getFrameCounter(), 23);
    EXPECT_FALSE (logo.advanceGlitch());
}

// With the flag held, jitter stays fixed while the level decays. On tick 23 the level of 0.01 is
// below 0.05 with the flag still up, so new offsets are drawn and the level returns to 0.955.
TEST_F (LogoFixture, HeldFlagRestartsOnlyWhenTheGlitchHasNearlyDied)
{
    inputClipped = true;
    logo.advanceGlitch();
    const auto firstJitterX = logo.getJitterX();

    for (int tick = 2; tick <= 22; ++tick)
    {
        logo.advanceGlitch();
        ASSERT_EQ (logo.getJitterX(), firstJitterX) << tick;
    }
    EXPECT_NEAR (logo.getGlitchLevel(), 0.01f, 1.0e-5f);

    // The 22nd tick after the start finds the level below 0.05 and triggers anew.
    logo.advanceGlitch();
    EXPECT_NE (logo.getJitterX(), firstJitterX);
    EXPECT_NEAR (logo.getGlitchLevel(), 0.955f, 1.0e-6f);
}

TEST_F (LogoFixture, RestingEmblemIsAmberWithABlackHub)
{
    const auto image = WidgetTest::render (logo);

    EXPECT_TRUE (coloursNear (image.getPixelAt (65, 65), juce::Colours::black, 1)); // hub
    EXPECT_TRUE (coloursNear (image.getPixelAt (65, 49), logoAmber, 1));            // upper blade
    EXPECT_TRUE (coloursNear (image.getPixelAt (102, 65), logoAmber, 1));           // ring, at 3 o'clock
    EXPECT_TRUE (coloursNear (image.getPixelAt (83, 54),                            // between blades: halo only
                              logoAmber.withAlpha (static_cast<juce::uint8> (0x1a)), 10));
    // The corner lies outside the round emblem and its halo.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);

    const auto [red, cyan] = countGhostPixels (image);
    EXPECT_EQ (red, 0);
    EXPECT_EQ (cyan, 0);
}

TEST_F (LogoFixture, GlitchShowsBothGhosts)
{
    inputClipped = true;
    logo.advanceGlitch();

    const auto [red, cyan] = countGhostPixels (WidgetTest::render (logo));
    EXPECT_GT (red, 50);
    EXPECT_GT (cyan, 50);
}

// Both pointers share one flag that is always false, so nothing glitches.
TEST (NuclearLogo, NonSquareLogoUsesTheShorterSideAndStaysCentred)
{
    std::atomic<bool> clear { false };
    NuclearLogo logo (&clear, &clear);
    logo.setBounds (0, 0, 200, 100);

    const auto image = WidgetTest::render (logo);
    // Within 200 x 100 the emblem is sized to 100, centred at (100, 50). Pixels at x 40 and x 160
    // lie 60 px from the centre, beyond its 50 px radius, so they must be transparent.
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 50), juce::Colours::black, 1));
    EXPECT_EQ (image.getPixelAt (40, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (160, 50).getAlpha(), 0);
}
