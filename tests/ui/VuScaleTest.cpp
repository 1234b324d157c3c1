#include "WidgetTestSupport.h"

#include "ui/VuScale.h"

#include <gtest/gtest.h>

#include <cmath>

using WidgetTest::brightest;

namespace
{
// The strip's width in the editor; its height varies with the editor's size.
constexpr int scaleWidth = 26;

juce::Image render (VuScale& scale, int height)
{
    scale.setSize (scaleWidth, height);
    juce::Image image (juce::Image::ARGB, scaleWidth, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    scale.paintEntireComponent (g, true);
    return image;
}

// The y of a mark: position 0 at 16 px above the bottom, position 1 at y = 29, on the level
// meters' three-piece curve (-12 dB at 0.38, -1 dB at 0.78).
float markY (float db, int height)
{
    const auto position = db >= -1.0f    ? 0.78f + 0.22f * (db + 1.0f)
                          : db >= -12.0f ? 0.38f + 0.40f * (db + 12.0f) / 11.0f
                                         : 0.38f * (db + 60.0f) / 48.0f;
    return ((float) height - 16.0f) - ((float) height - 45.0f) * position;
}

// White text shows in the middle rows of a mark's label; the hairline alone stays dim.
bool isLabelled (const juce::Image& image, float y)
{
    for (int row = (int) std::floor (y) - 2; row <= (int) std::floor (y) + 1; ++row)
        for (int x = 0; x < scaleWidth; ++x)
            if (brightest (image.getPixelAt (x, row)) > 0x90)
                return true;
    return false;
}
} // namespace

TEST (VuScale, LabelsEveryMarkThatDoesNotCrowdTheLastLabel)
{
    VuScale scale;

    // At 582 px (an editor of 760 x 642) every mark is labelled; at 556 px, -14 lies less
    // than 8.5 px below -12 and goes without.
    for (const int height : { 582, 556 })
    {
        const auto image = render (scale, height);

        for (const auto db : VuScale::vuScaleMarksDb)
        {
            const auto expected = ! (height == 556 && db == -14.0f);
            EXPECT_EQ (isLabelled (image, markY (db, height)), expected) << height << " px, " << db << " dB";
        }
    }
}

TEST (VuScale, HairlinesFollowTheMeterCurve)
{
    VuScale scale;

    for (const int height : { 582, 700, 1200 })
    {
        const auto image = render (scale, height);
        EXPECT_FLOAT_EQ (markY (0.0f, height), 29.0f);

        // The left column holds only the hairlines: lit at every mark, dark half-way between
        // -60 and -54 dB.
        for (const auto db : VuScale::vuScaleMarksDb)
        {
            const auto y = markY (db, height);
            const auto lit = std::max (brightest (image.getPixelAt (0, (int) std::floor (y - 0.5f))),
                                       brightest (image.getPixelAt (0, (int) std::floor (y))));
            EXPECT_GT (lit, 0x10) << height << " px, " << db << " dB";
        }

        EXPECT_EQ (brightest (image.getPixelAt (0, (int) markY (-57.0f, height))), 0) << height;
    }
}
