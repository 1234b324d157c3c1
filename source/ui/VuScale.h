#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The static dB scale between the two level columns: hairlines on the level meters' dB curve,
// numbered wherever the numbers do not crowd each other. Its picture depends on its size alone.
class VuScale final : public juce::Component
{
public:
    VuScale() = default;

    void paint (juce::Graphics& g) override;

    // Marks in drawing order, dB; a mark is labelled unless it lies within 8.5 px of the last label.
    static constexpr float vuScaleMarksDb[] = { 0.0f, -0.5f, -1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -8.0f, -10.0f,
                                                -12.0f, -14.0f, -18.0f, -24.0f, -30.0f, -36.0f, -42.0f, -48.0f, -54.0f, -60.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuScale)
};
