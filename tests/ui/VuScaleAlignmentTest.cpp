// In the assembled editor, every mark of the scale between the level meters must sit where the
// meters draw the same level.
#include "engine/TamskAudioProcessor.h"
#include "ui/LevelMeter.h"
#include "ui/Theme.h"
#include "ui/VuScale.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
template <typename Child>
Child& findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<Child*> (child))
            return *c;

    ADD_FAILURE() << "no such child";
    throw std::runtime_error ("missing child");
}

juce::Image renderEditor (juce::Component& editor)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

// The hairlines' centres in one pixel column, from the difference the scale makes to it: each run
// of changed rows is one hairline, its centre weighted by how much each row changed.
std::vector<float> hairlineCentres (const juce::Image& with, const juce::Image& without, int x)
{
    std::vector<float> centres;
    float weightSum = 0.0f, weightedRows = 0.0f;

    for (int y = 0; y <= with.getHeight(); ++y)
    {
        const auto change = y < with.getHeight() ? (float) std::abs (WidgetTest::brightest (with.getPixelAt (x, y))
                                                                     - WidgetTest::brightest (without.getPixelAt (x, y)))
                                                 : 0.0f;
        if (change > 0.0f)
        {
            weightSum += change;
            weightedRows += change * ((float) y + 0.5f);
        }
        else if (weightSum > 0.0f)
        {
            centres.push_back (weightedRows / weightSum);
            weightSum = weightedRows = 0.0f;
        }
    }

    return centres;
}

struct Size
{
    int width, height;
};

class VuScaleAlignmentTest : public ::testing::TestWithParam<Size>
{
};
} // namespace

TEST_P (VuScaleAlignmentTest, EveryMarkSitsWhereTheMetersDrawItsLevel)
{
    const auto [width, height] = GetParam();

    TamskAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);

    auto& scale = findChild<VuScale> (*editor);
    auto& meter = findChild<LevelMeter> (*editor);

    const auto with = renderEditor (*editor);
    scale.setVisible (false);
    const auto without = renderEditor (*editor);

    // The scale's left column holds the hairlines alone, clear of the numbers.
    const auto centres = hairlineCentres (with, without, scale.getX());
    ASSERT_EQ (centres.size(), std::size (VuScale::vuScaleMarksDb));

    // The meter lights round (34 x position) segments: the level's height is that share of its
    // segment column, counted up from the column's foot.
    const auto columnTop = (float) meter.getY() + meter.getSegmentArea (LevelMeter::segmentCount - 1).getY();
    const auto columnBottom = (float) meter.getY() + meter.getSegmentArea (0).getBottom();

    for (const auto db : VuScale::vuScaleMarksDb)
    {
        const auto meterY = columnBottom - (columnBottom - columnTop) * Theme::dbToMeterPosition (db, -60.0f, 0.0f);
        const auto nearest = *std::min_element (centres.begin(), centres.end(), [meterY] (float a, float b) { return std::abs (a - meterY) < std::abs (b - meterY); });
        EXPECT_NEAR (nearest, meterY, 1.0f) << db << " dB at " << width << " x " << height;
    }
}

INSTANTIATE_TEST_SUITE_P (EditorSizes, VuScaleAlignmentTest, ::testing::Values (Size { 760, 642 }, Size { 1700, 1332 }));
