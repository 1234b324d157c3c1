#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// Gain-reduction row: 36 LEDs lighting left to right over 0..24 dB, with a dB scale beneath.
// Follows the processor's reading directly, polled on its own 33 ms timer (message thread).
class GRMeter final : public juce::Component,
                      private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    GRMeter (const std::atomic<float>* gainReductionDb, const std::atomic<float>* powerValue);
    ~GRMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the sources; the timer calls it. Returns true when it asked for a repaint.
    bool tick();

    float getDisplayDb() const noexcept { return displayDb; }
    bool isPowerOn() const noexcept { return powerOn; }

    static constexpr int ledCount = 36;

private:
    void timerCallback() override;

    const std::atomic<float>* gainReductionSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    float displayDb = 0.0f;
    float maxDb = 24.0f;
    float paintedDb = -1.0f;   // outside 0..24: the first tick always repaints
    bool paintedPowerOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRMeter)
};
