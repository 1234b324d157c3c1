#pragma once

#include "MeterBackdrop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <optional>

// Gain-reduction row: 36 LEDs lighting left to right over 0..24 dB, with a dB scale beneath.
// Follows the processor's reading directly, polled on its own timer (message thread); a tick
// repaints only the LEDs that changed.
class GRMeter final : public juce::Component,
                      private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    GRMeter (const std::atomic<float>* gainReductionDb, const std::atomic<float>* powerValue);
    ~GRMeter() override;

    void paint (juce::Graphics& g) override;

    // One poll of the sources; the timer calls it. Returns true when it asked for a repaint, which
    // it does only when the number of lit LEDs or the power changed.
    bool tick();

    float getDisplayDb() const noexcept { return displayDb; }
    bool isPowerOn() const noexcept { return powerOn; }

    static constexpr int ledCount = 36;

private:
    // What the meter shows; a tick repaints only when it changes.
    struct Look
    {
        int litCount;
        bool powerOn;

        bool operator== (const Look&) const = default;
    };

    // The row's geometry in the current size.
    struct Row
    {
        float ledSize, x0, rowWidth, centreY, innerHeight;
        juce::Rectangle<float> led (int i) const;
    };

    void timerCallback() override;
    void parentHierarchyChanged() override;
    Row row() const;
    int litCount() const;
    void repaintChange (const std::optional<Look>& before, const Look& now);
    juce::Rectangle<int> ledRepaintArea (int i) const;
    void paintStill (juce::Graphics& g) const;

    const std::atomic<float>* gainReductionSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    float displayDb = 0.0f;
    float maxDb = 24.0f;
    std::optional<Look> painted; // none yet: the first tick always repaints
    MeterBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
