/*
 * Tests three editor switches. It covers ToggleSwitch's lamp flicker and body colours,
 * PowerButton's parameter toggling and cap drawing, and ABSwitch's click halves and amber
 * highlight. The flicker is stepped by calling advanceFlicker directly rather than waiting on the
 * timer, so each frame's brightness can be checked in turn. Rendered pixels are compared with
 * colours built from the same constants the widgets use. The attachment tests check that parameter
 * changes through an AudioProcessorValueTreeState ButtonAttachment start the same flicker a click
 * does.
 */
#include "WidgetTestSupport.h"

#include "engine/TamskAudioProcessor.h"
#include "ui/ABSwitch.h"
#include "ui/PowerButton.h"
#include "ui/ToggleSwitch.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using WidgetTest::coloursNear;

namespace
{
const juce::Colour switchRed { 0xffff3b30 };
const juce::Colour unlitLamp { 0xff20232a };

// A 130 x 24 switch as the editor lays it out.
struct SwitchFixture : ::testing::Test
{
    SwitchFixture()
    {
        toggle.setBounds (0, 0, 130, 24);
        toggle.setVisible (true);
    }

    // Centre of the lamp: d = min (0.34 H, 8), box (d, H/2 - d/2, d, d).
    juce::Colour lampCentre()
    {
        const auto image = WidgetTest::render (toggle);
        // For H = 24, 0.34 * 24 = 8.16, so d = 8. The lamp box spans x 8 to 16, so its centre is
        // at x = 12, y = 12.
        const auto d = std::min (0.34f * 24.0f, 8.0f);
        return image.getPixelAt (static_cast<int> (1.5f * d), 12);
    }

    ToggleSwitch toggle { "Limit" };
};

// The value is normalised, so for a boolean parameter 1 means on and 0 means off.
void setParameter (TamskAudioProcessor& processor, const char* id, float normalised)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

//==============================================================================
TEST_F (SwitchFixture, ClickPlaysTheFlickerFramesThenHoldsSteady)
{
    EXPECT_EQ (toggle.getLampBrightness(), 0.0f);

    WidgetTest::click (toggle);
    ASSERT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggle.isFlickering());
    EXPECT_TRUE (toggle.isTimerRunning());

    // Eleven frames, the last two at full brightness. After the eleventh advance the lamp settles
    // at 1.0 and the animation ends.
    const std::array<float, 11> frames { 0.1f, 0.85f, 0.05f, 0.6f, 1.0f, 0.2f, 0.75f, 1.0f, 0.5f, 1.0f, 1.0f };
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        SCOPED_TRACE (frame);
        EXPECT_EQ (toggle.getLampBrightness(), frames[frame]);
        EXPECT_TRUE (toggle.isFlickering());

        // The LED is lit on the frames brighter than 0.4.
        if (frames[frame] > 0.4f)
            EXPECT_GT (lampCentre().getRed(), 200);
        else
            EXPECT_TRUE (coloursNear (lampCentre(), unlitLamp, 1));

        // The advance comes after the checks, so frame 0 is the brightness seen straight after the
        // click.
        toggle.advanceFlicker();
    }

    // The timer stops once the frames run out, so a steady lamp does not keep repainting.
    EXPECT_FALSE (toggle.isFlickering());
    EXPECT_FALSE (toggle.isTimerRunning());
    EXPECT_EQ (toggle.getLampBrightness(), 1.0f);
}

TEST_F (SwitchFixture, TurningOffMidFlickerStopsAtOnce)
{
    WidgetTest::click (toggle);
    // Two advances leave the flicker mid-sequence, at frame 2.
    toggle.advanceFlicker();
    toggle.advanceFlicker();

    WidgetTest::click (toggle);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (toggle.isFlickering());
    EXPECT_FALSE (toggle.isTimerRunning());
    EXPECT_EQ (toggle.getLampBrightness(), 0.0f);
    EXPECT_TRUE (coloursNear (lampCentre(), unlitLamp, 1));

    // A second turn-on starts again from the first frame.
    WidgetTest::click (toggle);
    // The restart begins at the first frame's 0.1, not at the frame where the previous flicker
    // stopped.
    EXPECT_EQ (toggle.getLampBrightness(), 0.1f);
}

TEST_F (SwitchFixture, BodyGlowsRedWhenSteadyAndHoverAddsAFaintWash)
{
    // A point on the pill's right part, below the glare, away from lamp, caption and outline.
    const int x = 110;
    const int y = 15;

    const auto off = WidgetTest::render (toggle).getPixelAt (x, y);
    EXPECT_LT (off.getRed(), 40);

    // The state is set without a click, so the body is checked in its steady on colour.
    toggle.setToggleState (true, juce::dontSendNotification);
    // The expected body is a vertical gradient from the red lightened by 30 % at the top to the
    // red darkened by 50 % at the bottom. It is sampled at the pixel's centre, (15 + 0.5) / 24,
    // about 0.646 down.
    const juce::ColourGradient body (switchRed.interpolatedWith (juce::Colours::white, 0.3f), 0.0f, 0.0f,
                                     switchRed.interpolatedWith (juce::Colours::black, 0.5f), 0.0f, 24.0f, false);
    const auto steady = WidgetTest::render (toggle).getPixelAt (x, y);
    EXPECT_TRUE (coloursNear (steady, body.getColourAtPosition ((y + 0.5) / 24.0), 3));

    // Forcing the hover state needs no mouse. The wash is white blended in at 10/255, which must
    // raise the green channel.
    toggle.setState (juce::Button::buttonOver);
    const auto hovered = WidgetTest::render (toggle).getPixelAt (x, y);
    EXPECT_TRUE (coloursNear (hovered, steady.interpolatedWith (juce::Colours::white, 10.0f / 255.0f), 2));
    EXPECT_GT (hovered.getGreen(), steady.getGreen());
}

TEST (ToggleSwitchAttachment, FlickersWhenTheParameterTurnsItOnForAnyReason)
{
    TamskAudioProcessor processor;
    ToggleSwitch toggle ("Limit");
    toggle.setBounds (0, 0, 130, 24);
    toggle.setVisible (true);

    // On already when the attachment is made (an editor opening): one flicker.
    setParameter (processor, "limit", 1.0f);
    // Making the attachment while the parameter is already on pushes the value into the button.
    // That alone starts one flicker.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.parameters, "limit", toggle);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggle.isFlickering());

    for (int i = 0; i < 11; ++i)
        toggle.advanceFlicker();
    EXPECT_FALSE (toggle.isFlickering());

    // Automation, A/B or a restored state: off stops, on flickers again.
    setParameter (processor, "limit", 0.0f);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (toggle.isTimerRunning());

    // An on-change from the parameter restarts the flicker from its first frame, 0.1.
    setParameter (processor, "limit", 1.0f);
    EXPECT_TRUE (toggle.isFlickering());
    EXPECT_EQ (toggle.getLampBrightness(), 0.1f);

    // A click writes the parameter.
    WidgetTest::click (toggle);
    // The click turns the switch off, and the attachment writes that back, so the raw value drops
    // below 0.5.
    EXPECT_LT (processor.parameters.getRawParameterValue ("limit")->load(), 0.5f);
}

//==============================================================================
TEST (PowerButton, ClickTogglesThePowerParameterWithoutAnimation)
{
    TamskAudioProcessor processor;
    PowerButton button ("Power");
    button.setBounds (0, 0, 40, 56);
    button.setVisible (true);
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.parameters, "power", button);

    const auto before = button.getToggleState();
    WidgetTest::click (button);
    EXPECT_NE (button.getToggleState(), before);
    // The raw value above 0.5 reads as on; it must agree with the button after each click.
    EXPECT_EQ (processor.parameters.getRawParameterValue ("power")->load() > 0.5f, button.getToggleState());

    WidgetTest::click (button);
    EXPECT_EQ (button.getToggleState(), before);
    EXPECT_EQ (processor.parameters.getRawParameterValue ("power")->load() > 0.5f, before);
}

TEST (PowerButton, PressedCapSinksAndHoverChangesNothing)
{
    PowerButton button ("Power");
    button.setBounds (0, 0, 40, 56);
    button.setVisible (true);
    button.setToggleState (true, juce::dontSendNotification);

    // R = 20, r2 = 14.8: raised, the cap reaches up to y = 6.4; pressed, only to y = 9.9,
    // so the black recess shows at y = 7.
    const auto raised = WidgetTest::render (button);
    EXPECT_GT (raised.getPixelAt (20, 7).getRed(), 150);

    // In the pressed state the cap's top moves down from y 6.4 to 9.9, exposing the dark recess at
    // y 7.
    button.setState (juce::Button::buttonDown);
    const auto pressed = WidgetTest::render (button);
    EXPECT_TRUE (coloursNear (pressed.getPixelAt (20, 7), juce::Colour (0xff050607), 2));

    // Hover alone must not change the picture: the result is pixel-identical to the raised
    // rendering.
    button.setState (juce::Button::buttonOver);
    EXPECT_TRUE (WidgetTest::imagesEqual (WidgetTest::render (button), raised));
}

TEST (PowerButton, CaptionOnlyWhenTheStripIsTallerThanFourPixels)
{
    // Returns true as soon as any pixel from row fromY down lies within 40 of the ink colour.
    const auto hasCaptionInk = [] (const juce::Image& image, int fromY, juce::Colour ink) {
        for (int y = fromY; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (coloursNear (image.getPixelAt (x, y), ink, 40))
                    return true;
        return false;
    };

    PowerButton button ("Power");
    button.setBounds (0, 0, 40, 56);
    button.setToggleState (true, juce::dontSendNotification);
    // At height 56 the caption strip starts at y 40. When on, its text is drawn in the switch red.
    EXPECT_TRUE (hasCaptionInk (WidgetTest::render (button), 40, switchRed));

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (hasCaptionInk (WidgetTest::render (button), 40, juce::Colour (0xff7d8590)));
    // When off, the caption uses the grey ink, and no red may appear below y 40.
    EXPECT_FALSE (hasCaptionInk (WidgetTest::render (button), 40, switchRed));

    // At height 44 the strip below y 40 is only 4 px tall, so no caption is drawn and rows 41 to
    // 43 stay fully transparent.
    button.setBounds (0, 0, 40, 44);
    const auto image = WidgetTest::render (button);
    for (int y = 41; y < 44; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

//==============================================================================
TEST (ABSwitch, PressReportsTheHalfWithoutChangingThePicture)
{
    ABSwitch abSwitch;
    abSwitch.setBounds (0, 0, 36, 20);

    std::vector<bool> reports;
    abSwitch.onChange = [&] (bool toB) { reports.push_back (toB); };

    struct Case
    {
        float x;
        bool toB;
    };

    // The 36 px switch splits at 18: x 18.0 still reports A, x 18.5 reports B. Each press reports
    // exactly once.
    for (const auto& c : { Case { 0.0f, false }, Case { 17.9f, false }, Case { 18.0f, false }, Case { 18.5f, true }, Case { 35.0f, true } })
    {
        reports.clear();
        abSwitch.mouseDown (WidgetTest::mouseEventAt (abSwitch, { c.x, 10.0f }));
        ASSERT_EQ (reports.size(), 1u) << c.x;
        EXPECT_EQ (reports.front(), c.toB) << c.x;
    }

    const auto before = WidgetTest::render (abSwitch);
    abSwitch.mouseDown (WidgetTest::mouseEventAt (abSwitch, { 30.0f, 10.0f }));
    // A press only reports through onChange. showingB and the drawing change only when the owner
    // sets showingB.
    EXPECT_FALSE (abSwitch.showingB);
    EXPECT_TRUE (WidgetTest::imagesEqual (WidgetTest::render (abSwitch), before));

    // With no callback set, a press must still go through without calling anything.
    abSwitch.onChange = nullptr;
    abSwitch.mouseDown (WidgetTest::mouseEventAt (abSwitch, { 30.0f, 10.0f }));
}

TEST (ABSwitch, SelectedHalfIsLitInAmber)
{
    ABSwitch abSwitch;
    abSwitch.setBounds (0, 0, 36, 20);

    const juce::Colour body = juce::Colour (0xff121417).withAlpha (static_cast<juce::uint8> (0xb2));
    // The lit half is the translucent body colour with a translucent amber laid over it.
    const auto lit = body.overlaidWith (juce::Colour (0xffffb000).withAlpha (static_cast<juce::uint8> (0x38)));

    // Inside the selected half's inner rectangle (x 2..16 or 20..34), clear of its text and outline;
    // the tolerance covers the premultiplied storage of translucent pixels.
    auto image = WidgetTest::render (abSwitch);
    EXPECT_TRUE (coloursNear (image.getPixelAt (3, 10), lit, 5));
    EXPECT_TRUE (coloursNear (image.getPixelAt (21, 10), body, 2));

    // Setting showingB directly moves the amber to the right half and leaves the left at the plain
    // body colour.
    abSwitch.showingB = true;
    image = WidgetTest::render (abSwitch);
    EXPECT_TRUE (coloursNear (image.getPixelAt (3, 10), body, 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (21, 10), lit, 5));
}
