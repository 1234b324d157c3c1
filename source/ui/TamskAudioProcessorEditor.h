/*
 * Declares the plug-in's editor. It owns every knob group, switch, meter and badge of the panel as
 * members, and binds the four switches to parameters through the button attachments it holds. It
 * listens for change messages and uses them to set the A/B switch. Layout rectangles and a cached
 * background image are kept as members, where the befriended inspector can read them. The size
 * limits below are public constants beside a constrainer member.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ABSwitch.h"
#include "AboutOverlay.h"
#include "CyberpunkLookAndFeel.h"
#include "DiodeMeter.h"
#include "GRMeter.h"
#include "KelvoarnMonogram.h"
#include "KnobGroup.h"
#include "LevelMeter.h"
#include "NeedleMeter.h"
#include "NuclearLogo.h"
#include "PowerButton.h"
#include "SidechainEQGraph.h"
#include "ToggleSwitch.h"
#include "VuScale.h"

// Only a reference to the processor is held, so a declaration is enough here.
class TamskAudioProcessor;

// The control panel: knobs, switches and displays bound to the processor's parameters and readings.
// The editor polls nothing itself; every moving display runs its own timer.
class TamskAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                        private juce::ChangeListener
{
public:
    explicit TamskAudioProcessorEditor (TamskAudioProcessor&);
    ~TamskAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int defaultWidth = 760, defaultHeight = 642;
    static constexpr int maximumWidth = 1700, maximumHeight = 1332;

private:
    friend class EditorInspector; // lets the tests look at the layout and the cached background

    void setupKnob (KnobGroup& knob, const juce::String& parameterID, const juce::String& caption, juce::Colour accent);
    // Static, like formatValueText: it works only on the slider, parameter and label passed in and
    // never touches editor state.
    static void bindValueLabel (juce::Slider& slider, juce::RangedAudioParameter* parameter, juce::Label& valueLabel);
    static juce::String formatValueText (const juce::RangedAudioParameter& parameter, double value);
    void setupCaption (juce::Label& label, const juce::String& text);
    void setupSectionHeader (juce::Label& label, const juce::String& text);

    // Sets the A/B switch to the processor's active slot.
    void showActiveSlot();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void layoutKnobRow (juce::Rectangle<int> area, std::initializer_list<KnobGroup*> knobs, int maxKnob);
    static void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent);
    void rebuildBackground();

    // A reference member, so the processor has to outlive the editor.
    TamskAudioProcessor& audioProcessor;
    // Declared before every component, so C++ destroys it after all of them.
    CyberpunkLookAndFeel cyberpunkLookAndFeel;

    KnobGroup inputKnob, ratioKnob, attackKnob, releaseKnob, outputKnob, colourKnob;
    KnobGroup scCutoffKnob, scBoostCutKnob, scFrequencyKnob, scBandwidthKnob;
    SidechainEQGraph sidechainEqGraph;
    KnobGroup clipDriveKnob; // bound but never shown

    GRMeter grMeter;
    NeedleMeter mainNeedleMeter;
    NeedleMeter outputNeedleMeter;
    DiodeMeter thdMeter;
    LevelMeter inputMeter;
    LevelMeter outputMeter;

    PowerButton powerButton { "Power" };
    ToggleSwitch limitSwitch { "Limit" };
    ToggleSwitch clipSwitch { "Clip On" };
    ToggleSwitch softSwitch { "Soft" };
    // Declared after the switches, so these attachments are destroyed before the buttons they hold
    // on to and never outlive them.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> powerAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> limitAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> clipAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> softAttachment;

    ABSwitch abSwitch;
    NuclearLogo nuclearLogo;
    KelvoarnMonogram monogramBadge;
    VuScale vuScale;
    AboutOverlay aboutOverlay;

    juce::Label grCaption, inCaption, outCaption;
    juce::Label feedbackCoreHeader, controlRodHeader, thdValveHeader;

    juce::ComponentBoundsConstrainer sizeConstrainer;

    juce::Rectangle<int> panelArea;
    juce::Rectangle<float> feedbackCorePanel, controlRodPanel, thdValvePanel, meterStrip;
    juce::Image backgroundCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamskAudioProcessorEditor)
};
