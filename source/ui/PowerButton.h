#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The round push button with a red cap that glows while power is on, captioned "AZ-5" below.
// A click toggles it; the owner binds it to the "power" parameter.
class PowerButton final : public juce::Button
{
public:
    explicit PowerButton (const juce::String& buttonName);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};
