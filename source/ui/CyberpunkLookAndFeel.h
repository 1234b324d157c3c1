#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's look and feel: upper-case labels, the 11 px bold in-place editor font, and the
// rotary knob with its tick ring, metal cap and hub. Everything else is LookAndFeel_V4's.
// Knobs read their accent from the "accentColour" property and switch to the yellow end-position
// style when they carry "vorlakAtMax" and sit at the end of their range.
class CyberpunkLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    static constexpr const char* atMaxProperty = "vorlakAtMax";
    static constexpr int numTicks = 50;

    // Sizes of a knob drawn into a slider's box, in pixels.
    struct KnobGeometry
    {
        juce::Point<float> centre;
        float size = 0.0f;      // the smaller side of the box less 2 px on every side
        float ringWidth = 0.0f; // the tick ring outside the cap
        float capRadius = 0.0f;
        float hubRadius = 0.0f;
        float dotRadius = 0.0f;   // the pointer dot
        float dotDistance = 0.0f; // from the centre to the pointer dot
    };

    CyberpunkLookAndFeel();
    ~CyberpunkLookAndFeel() override = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    static KnobGeometry getKnobGeometry (int x, int y, int width, int height);
    // The position a knob is drawn at: the slider's, kept to 0..1; NaN draws at 0.
    static float getDrawnPosition (float sliderPosProportional);
    // How many of the numTicks ticks light up at a slider position of 0..1.
    static int getLitTickCount (float sliderPosProportional);
    // The yellow end-position style: only a knob tagged with atMaxProperty, at 0.999 or beyond.
    static bool isAtEnd (const juce::Slider& slider, float sliderPosProportional);
    // A lit tick's colour: the knob colour, turning red over the ring's top 18 %.
    static juce::Colour getLitTickColour (juce::Colour knobColour, int tick);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CyberpunkLookAndFeel)
};
