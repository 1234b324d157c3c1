#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "MeterBackdrop.h"

#include <atomic>
#include <optional>

// Vertical peak-level column: clip LED on top, 34 LED segments, dB readout at the bottom.
// Polls the processor's level reading and clip flag on its own timer (message thread) and repaints
// only the parts whose look changed: the clip LED, the segments between the old and new level, the
// readout.
class LevelMeter final : public juce::Component,
                         private juce::Timer
{
public:
    // The pointers are not owned and must outlive the meter; power is on above 0.5.
    LevelMeter (const std::atomic<float>* levelDb, const std::atomic<bool>* clipFlag, const std::atomic<float>* powerValue);
    ~LevelMeter() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the sources at the given millisecond counter; the timer calls it with
    // juce::Time::getMillisecondCounter(). Returns true when it asked for a repaint, which it does
    // only when the lit segments, the clip LED, the readout's text or the power changed.
    bool tick (juce::uint32 nowMs);

    // The clip LED rule at the given millisecond counter (wrap-safe 2000 ms hold).
    bool isClipLedLit (juce::uint32 nowMs) const;

    // The readout's text: one decimal, or "-INF" at the floor or with power off.
    static juce::String formatReadout (float shownDb, float floorDb, bool isPowerOn);

    float getDisplayDb() const noexcept { return displayDb; }
    bool isPowerOn() const noexcept { return powerOn; }
    juce::Rectangle<float> getLedArea() const noexcept { return ledArea; }
    juce::Rectangle<float> getBarArea() const noexcept { return barArea; }
    juce::Rectangle<float> getReadoutArea() const noexcept { return readoutArea; }

    static constexpr int segmentCount = 34;
    static constexpr juce::uint32 clipHoldMs = 2000;

    // Segment i (0 at the bottom) in the current size; empty when the bar has no room.
    juce::Rectangle<float> getSegmentArea (int i) const noexcept;

private:
    // What the meter shows; a tick repaints only when it changes.
    struct Look
    {
        int litCount;
        bool ledLit;
        juce::String readout;
        bool powerOn;

        bool operator== (const Look&) const = default;
    };

    void timerCallback() override;
    void parentHierarchyChanged() override;
    int litCountFor (float shownDb) const;
    void repaintChange (const std::optional<Look>& before, const Look& now);
    void paintStill (juce::Graphics& g) const;

    const std::atomic<float>* levelDb;
    const std::atomic<bool>* clipFlag;
    const std::atomic<float>* powerValue;
    bool powerOn = true;
    float displayDb = -60.0f;
    std::optional<Look> painted; // none yet: the first tick always repaints
    float minDb = -60.0f;
    float maxDb = 0.0f;
    juce::int64 clipTimeMs = -1; // zero-extended 32-bit counter of the last tick that saw a clip; -1 never
    bool clipAcknowledged = false;
    juce::Rectangle<float> ledArea;
    juce::Rectangle<float> barArea;
    juce::Rectangle<float> readoutArea;
    float segmentSize = 0.0f;
    MeterBackdrop backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
