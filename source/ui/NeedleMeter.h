#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MeterBackdrop.h"
#include "MeterPoll.h"

#include <atomic>
#include <optional>

// Moving-needle meter on a 124-degree arc showing input level, gain reduction or output level,
// with optional "IN" / "GR" / "OUT" mode buttons. Polled on its own timer (message thread); a tick
// repaints only the needle's old and new places and the readout.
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
    };

    // What a tick may change: the needle (and with it the readout) and the power. Any move of the
    // needle counts, so a full repaint always shows what the last repaint showed; a settled needle
    // stops moving and repainting.
    struct Look
    {
        float value;
        bool powerOn;

        bool operator== (const Look& other) const { return juce::exactlyEqual (value, other.value) && powerOn == other.powerOn; }
    };

    void timerCallback() override;
    void parentHierarchyChanged() override;
    void repaintChange (const std::optional<Look>& before, const Look& now);
    juce::Point<float> pivot() const noexcept;
    juce::Point<float> needleTip (const ModeInfo& info, float value) const;
    juce::Rectangle<int> needleRepaintArea (const ModeInfo& info, float value) const;
    void paintStill (juce::Graphics& g, const ModeInfo& info) const;
    ModeInfo getModeInfo() const;
    static MeterPoll::Ballistics ballisticsFor (const ModeInfo& info);

    const std::atomic<float>* inputSource;
    const std::atomic<float>* gainReductionSource;
    const std::atomic<float>* outputSource;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    bool showModeButtons;
    int mode;
    float needleValue = 0.0f;
    std::optional<Look> painted; // none yet: the first tick always repaints
    juce::Rectangle<float> dialArea;
    juce::Rectangle<float> inputButton;
    juce::Rectangle<float> gainReductionButton;
    juce::Rectangle<float> outputButton;
    juce::Rectangle<float> readoutArea;
    MeterBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeedleMeter)
};
