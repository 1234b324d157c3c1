#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The "THD" display of the clip amount (0..1): a scope whose trace bends from sine to square,
// a row of LEDs, a bar and a percentage. Polled on its own 33 ms timer (message thread).
class DiodeMeter final : public juce::Component,
                         private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    DiodeMeter (const std::atomic<float>* clipAmount, const std::atomic<float>* powerValue);
    ~DiodeMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the sources; the timer calls it. Returns true when it asked for a repaint.
    bool tick();

    // The readout's text: the shown amount as a percentage with one decimal, 0.0% with power off.
    static juce::String formatReadout (float amount, bool isPowerOn);

    float getDisplayAmount() const noexcept { return displayAmount; }
    bool isPowerOn() const noexcept { return powerOn; }

private:
    void timerCallback() override;

    const std::atomic<float>* amountSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    float displayAmount = 0.0f;
    int segmentCount = 10;
    float paintedAmount = -1.0f;   // outside 0..1: the first tick always repaints
    bool paintedPowerOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiodeMeter)
};
