#pragma once

#include "../MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

// Shared helpers of the widget tests: render a component into an image, compare colours with a
// tolerance, and build mouse events for direct calls of a component's mouse handlers.
namespace WidgetTest
{
// The panel colour behind the displays in the editor.
inline const juce::Colour panelBackground { 0xff121417 };

// Delivers the messages already posted to the message thread (no waiting, no timers run ahead).
inline void dispatchPendingMessages()
{
    MessagePump::dispatchQueued (100);
}

inline juce::Image makeImage (int width, int height, juce::Colour fill = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

inline juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// The component painted over an opaque background, as it shows on the panel.
inline juce::Image renderOn (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

// The strongest of the three colour channels: how brightly a pixel is lit, whatever its hue.
inline int brightest (juce::Colour c)
{
    return std::max ({ (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
}

inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got 0x" << actual.toString() << ", expected 0x" << expected.toString()
                                         << " within " << tolerance;
}

inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Nothing drawn: every pixel still transparent black.
inline bool isBlank (const juce::Image& image)
{
    return imagesEqual (image, makeImage (image.getWidth(), image.getHeight()));
}

// Stands in for a window: installed on the top component, collects the areas it and its children
// invalidate.
class DirtyRegionRecorder final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        everything = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        dirty.clear();
        everything = false;
    }

    juce::RectangleList<int> dirty;
    bool everything = false;
};

// Two images of the same size alike to within a tolerance on every channel of every pixel; the
// failure names the first pixel that is not.
inline ::testing::AssertionResult imagesNear (const juce::Image& actual, const juce::Image& expected, int tolerance)
{
    if (actual.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (auto near = coloursNear (actual.getPixelAt (x, y), expected.getPixelAt (x, y), tolerance); ! near)
                return ::testing::AssertionFailure() << "at " << x << ", " << y << ": " << near.message();

    return ::testing::AssertionSuccess();
}

inline juce::MouseEvent mouseEventAt (juce::Component& component,
                                      juce::Point<float> position,
                                      juce::ModifierKeys modifiers = juce::ModifierKeys())
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// The event of a left-button press, for a direct call of mouseDown.
inline juce::MouseEvent mouseDownAt (juce::Component& component, juce::Point<float> position)
{
    return mouseEventAt (component, position, juce::ModifierKeys::leftButtonModifier);
}

// A press and release in the middle of a button, as a user's click delivers them.
inline void click (juce::Button& button)
{
    // Button's mouse handlers are protected; a component reference reaches the same overrides.
    juce::Component& component = button;
    const auto event = mouseEventAt (button, button.getLocalBounds().getCentre().toFloat());
    component.mouseDown (event);
    component.mouseUp (event);
}
} // namespace WidgetTest
