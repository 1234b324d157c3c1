#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

// The panel's emblem. It polls the processor's two clip flags every 33 ms and, when one is set,
// glitches for about 0.76 s (red and cyan ghosts, a flash, a flickering main image).
// It repaints only while a glitch runs.
class NuclearLogo final : public juce::Component,
                          private juce::Timer
{
public:
    // Both flags must outlive the logo (they belong to the processor).
    NuclearLogo (const std::atomic<bool>* inputClippedFlag, const std::atomic<bool>* outputClippedFlag);
    ~NuclearLogo() override;

    void paint (juce::Graphics& g) override;

    // One animation tick; the timer calls this every 33 ms. Returns true when it asked for a repaint.
    bool advanceGlitch();

    float getGlitchLevel() const noexcept { return glitch; }
    float getJitterX() const noexcept { return jitterX; }
    float getJitterY() const noexcept { return jitterY; }
    int getFrameCounter() const noexcept { return frameCounter; }

private:
    void timerCallback() override;

    static void drawNuclearSymbol (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour);

    const std::atomic<bool>* inputClippedFlag;
    const std::atomic<bool>* outputClippedFlag;
    float glitch = 0.0f;
    float jitterX = 0.0f;
    float jitterY = 0.0f;
    int frameCounter = 0;
    juce::Random random { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NuclearLogo)
};
