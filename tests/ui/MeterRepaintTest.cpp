// The meters repaint only what changed, over a backdrop cached with the panel beneath: a window
// that repaints only the areas they invalidate must show what a full repaint shows.
#include "engine/ParamIDs.h"
#include "engine/TamskAudioProcessor.h"
#include "../ParameterTestHelpers.h"
#include "MeterTicks.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerTick = 1584; // 33 ms

juce::Image renderAll (juce::Component& editor)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
    return image;
}

struct Size
{
    int width, height;
};

class MeterRepaintTest : public ::testing::TestWithParam<Size>
{
};
} // namespace

// A tone swelling from -40 dBFS to past full scale and back, with the clip stage on so that every
// display moves; midway the power goes off and on again, and the main needle changes mode.
TEST_P (MeterRepaintTest, RepaintingOnlyTheInvalidatedAreasMatchesAFullRepaint)
{
    const auto [width, height] = GetParam();

    TamskAudioProcessor processor;
    ParameterTestHelpers::setPlain (processor, ParamIDs::clipStageOn, 1.0f);
    processor.prepareToPlay (sampleRate, samplesPerTick);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);
    editor->setVisible (true);

    auto* recorder = new WidgetTest::DirtyRegionRecorder();
    editor->setCachedComponentImage (recorder); // owned by the editor

    auto window = renderAll (*editor);
    juce::AudioBuffer<float> buffer (2, samplesPerTick);
    juce::MidiBuffer midi;
    juce::int64 sample = 0;
    juce::uint32 nowMs = 1000;
    int ticksWithRepaints = 0;

    for (int tick = 0; tick < 180; ++tick)
    {
        for (int i = 0; i < samplesPerTick; ++i, ++sample)
        {
            const auto swell = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) sample / (4.0 * sampleRate));
            const auto gain = juce::Decibels::decibelsToGain (-40.0 + 43.0 * swell);
            const auto s = (float) (gain * std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) sample / sampleRate));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }

        processor.processBlock (buffer, midi);
        recorder->clear();

        if (tick == 90)
            ParameterTestHelpers::setPlain (processor, ParamIDs::power, 0.0f);
        if (tick == 100)
            ParameterTestHelpers::setPlain (processor, ParamIDs::power, 1.0f);
        if (tick == 120)
            for (auto* child : editor->getChildren())
                if (auto* needle = dynamic_cast<NeedleMeter*> (child); needle != nullptr && ! needle->getModeButtonArea (0).isEmpty())
                    needle->mouseDown (WidgetTest::mouseDownAt (*needle, needle->getModeButtonArea (0).getCentre()));

        nowMs += 33;
        tickEditorMeters (*editor, nowMs);

        if (recorder->everything)
            window = renderAll (*editor);
        else if (! recorder->dirty.isEmpty())
        {
            ++ticksWithRepaints;
            juce::Graphics g (window);
            g.reduceClipRegion (recorder->dirty);
            editor->paintEntireComponent (g, true);
        }

        if (tick % 15 == 14)
        {
            const auto full = renderAll (*editor);
            // JUCE rasterises a shape a level differently along the edge of a clip: a partial
            // repaint may differ by that much at the edge of the repainted area, and no more.
            ASSERT_TRUE (WidgetTest::imagesNear (window, full, 2)) << "tick " << tick;
        }
    }

    EXPECT_GT (ticksWithRepaints, 100) << "the meters kept moving";
    editor->setCachedComponentImage (nullptr);
}

// The meters' corners, outside their bezels, show the panel beneath from their cached backdrops:
// they must match the panel just beside the meter, also once the power switch has dimmed the
// lower panels (the THD display sits on one).
TEST_P (MeterRepaintTest, BackdropsShowThePanelBeneathThroughAPowerChange)
{
    const auto [width, height] = GetParam();

    TamskAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);

    std::vector<juce::Component*> meters;
    for (auto* child : editor->getChildren())
        if (dynamic_cast<LevelMeter*> (child) || dynamic_cast<GRMeter*> (child) || dynamic_cast<NeedleMeter*> (child)
            || dynamic_cast<DiodeMeter*> (child))
            meters.push_back (child);
    ASSERT_EQ (meters.size(), 6u);

    juce::Component* thdDisplay = nullptr;
    for (auto* meter : meters)
        if (dynamic_cast<DiodeMeter*> (meter) != nullptr)
            thdDisplay = meter;
    ASSERT_NE (thdDisplay, nullptr);

    juce::Colour thdCornerWithPowerOn;

    for (const auto powerOn : { true, false })
    {
        ParameterTestHelpers::setPlain (processor, ParamIDs::power, powerOn ? 1.0f : 0.0f);
        tickEditorMeters (*editor, 1000);
        const auto image = renderAll (*editor);

        for (auto* meter : meters)
        {
            const auto corner = image.getPixelAt (meter->getX(), meter->getY());
            const auto beside = image.getPixelAt (meter->getX() - 1, meter->getY());
            EXPECT_TRUE (WidgetTest::coloursNear (corner, beside, 3)) << meter->getBounds().toString() << (powerOn ? " on" : " off");
        }

        const auto thdCorner = image.getPixelAt (thdDisplay->getX(), thdDisplay->getY());

        if (powerOn)
            thdCornerWithPowerOn = thdCorner;
        else
            EXPECT_FALSE (WidgetTest::coloursNear (thdCorner, thdCornerWithPowerOn, 3)) << "the power switch dims the panel beneath";
    }
}

INSTANTIATE_TEST_SUITE_P (EditorSizes, MeterRepaintTest, ::testing::Values (Size { 760, 642 }, Size { 1700, 1332 }));
