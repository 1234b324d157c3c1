#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A pill-shaped illuminated switch with a lamp and a caption. Whenever it turns on (a click, or
// its parameter attachment applying a new value) the lamp flickers for eleven 33 ms frames.
class ToggleSwitch final : public juce::Button,
                           private juce::Timer
{
public:
    explicit ToggleSwitch (const juce::String& captionText);
    ~ToggleSwitch() override;

    // One animation frame; the timer calls this every 33 ms while the lamp flickers.
    void advanceFlicker();

    // Lamp brightness 0..1 that the next paint draws.
    float getLampBrightness() const noexcept;
    bool isFlickering() const noexcept { return flickering; }
    using juce::Timer::isTimerRunning;

protected:
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void timerCallback() override;

    juce::String label;
    bool flickering = false;
    int flickerFrame = 0;
    std::vector<float> flickerLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleSwitch)
};
