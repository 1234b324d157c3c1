#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// Moving-needle meter on a 124-degree arc showing input level, gain reduction or output level,
// with optional "IN" / "GR" / "OUT" mode buttons. Polled on its own 33 ms timer (message thread).
class NeedleMeter final : public juce::Component,
                          private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    // mode: 0 input, 1 gain reduction, 2 output; any other value behaves as output.
    NeedleMeter (const std::atomic<float>* inputSource,
                 const std::atomic<float>* gainReductionSource,
                 const std::atomic<float>* outputSource,
                 const std::atomic<float>* powerValue,
                 bool showModeButtons,
                 int mode);
    ~NeedleMeter() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the sources; the timer calls it. Returns true when it asked for a repaint.
    bool tick();

    // The readout's text: one decimal followed by " dB".
    static juce::String formatReadout (float value);

    int getMode() const noexcept { return mode; }
    float getNeedleValue() const noexcept { return needleValue; }
    bool isPowerOn() const noexcept { return powerOn; }
    juce::Rectangle<float> getDialArea() const noexcept { return dialArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }
    juce::Rectangle<float> getModeButtonArea (int buttonMode) const noexcept;

private:
    struct ModeInfo
    {
        const std::atomic<float>* source;
        float minimum;
        float maximum;
        juce::Colour accent;
        const float* scaleMarks;
        int numScaleMarks;
        const char* buttonLabel;
    };

    void timerCallback() override;
    ModeInfo getModeInfo() const;
    static float clampToMode (const ModeInfo& info, float value);

    const std::atomic<float>* inputSource;
    const std::atomic<float>* gainReductionSource;
    const std::atomic<float>* outputSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    bool showModeButtons;
    int mode;
    float needleValue = 0.0f;
    float paintedValue = -999.0f;   // no mode reaches it: the first tick always repaints
    bool paintedPowerOn = true;
    juce::Rectangle<float> dialArea;
    juce::Rectangle<float> inputButton;
    juce::Rectangle<float> gainReductionButton;
    juce::Rectangle<float> outputButton;
    juce::Rectangle<float> readoutArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleMeter)
};
