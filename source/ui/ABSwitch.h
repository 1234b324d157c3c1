#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The two-position A/B slot switch. A press only reports the half that was hit; the owner
// decides what to do, then writes showingB and repaints the switch.
class ABSwitch final : public juce::Component
{
public:
    ABSwitch() = default;
    ~ABSwitch() override = default;

    // Called on every mouse press: true for the right (B) half, false for the left (A) half.
    std::function<void (bool toB)> onChange;

    // The half drawn as selected; written by the owner only.
    bool showingB = false;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    static void drawSegment (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool selected);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABSwitch)
};
