#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MeterBackdrop.h"

#include <atomic>
#include <optional>

// The "THD" display of the clip amount (0..1): a scope whose trace bends from sine to square,
// a row of LEDs, a bar and a percentage. Polled on its own timer (message thread).
class DiodeMeter final : public juce::Component,
                         private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    DiodeMeter (const std::atomic<float>* clipAmount, const std::atomic<float>* powerValue);
    ~DiodeMeter() override;

    void paint (juce::Graphics& g) override;

    // One poll of the sources; the timer calls it. Returns true when it asked for a repaint.
    bool tick();

    // The readout's text: the shown amount as a percentage with one decimal, 0.0% with power off.
    static juce::String formatReadout (float amount, bool isPowerOn);

    float getDisplayAmount() const noexcept { return displayAmount; }
    bool isPowerOn() const noexcept { return powerOn; }

private:
    // What the meter shows: the trace, LEDs, bar and readout all follow the amount, so any change
    // of it (or of the power) is a new look; a settled amount stops moving and repainting.
    struct Look
    {
        float amount;
        bool powerOn;

        bool operator== (const Look& other) const { return juce::exactlyEqual (amount, other.amount) && powerOn == other.powerOn; }
    };

    void timerCallback() override;
    void parentHierarchyChanged() override;

    const std::atomic<float>* amountSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    float displayAmount = 0.0f;
    int segmentCount = 10;
    std::optional<Look> painted; // none yet: the first tick always repaints
    MeterBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiodeMeter)
};
