#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The static dB scale between the two level columns: hairlines on the level meters' dB curve,
// numbered wherever the numbers do not crowd each other. Its picture depends on its size and its
// level span alone.
class VuScale final : public juce::Component
{
public:
    VuScale() = default;

    void paint (juce::Graphics& g) override;

    // The heights, in the scale's own coordinates, of 0 dB and of the -60 dB floor: the top and
    // bottom of the level meters' segment column beside it. Until set, the scale assumes the
    // meters' frame at its own: 0 dB at y = 29 and the floor 16 px above the bottom.
    void setLevelSpan (float zeroDbY, float floorY);

    // The height of a mark at the given level, in the scale's own coordinates.
    float getMarkY (float db) const;

    // Marks in drawing order, dB; a mark is labelled unless it lies within 8.5 px of the last label.
    static constexpr float vuScaleMarksDb[] = { 0.0f, -0.5f, -1.0f, -2.0f, -3.0f, -4.0f, -5.0f, -6.0f, -8.0f, -10.0f,
                                                -12.0f, -14.0f, -18.0f, -24.0f, -30.0f, -36.0f, -42.0f, -48.0f, -54.0f, -60.0f };

private:
    std::optional<juce::Range<float>> levelSpan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuScale)
};
