#include "TamskAudioProcessorEditor.h"

#include "Theme.h"
#include "engine/ParamIDs.h"
#include "engine/TamskAudioProcessor.h"

#include <cmath>

namespace
{
juce::Font panelFont (float height, float extraKerning)
{
    return Theme::boldFont (height).withExtraKerningFactor (extraKerning);
}

// Captions, headers and knob names: fixed grey text in the panel's bold font.
void styleGreyLabel (juce::Label& label, const juce::String& text, juce::Justification justification, juce::Font font)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, Theme::Palette::labelGrey);
}
} // namespace

TamskAudioProcessorEditor::TamskAudioProcessorEditor (TamskAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      sidechainEqGraph (p.parameters),
      grMeter (&p.gainReductionDb, p.parameters.getRawParameterValue (ParamIDs::power)),
      mainNeedleMeter (&p.inputLevelDb, &p.gainReductionDb, &p.outputLevelDb,
                       p.parameters.getRawParameterValue (ParamIDs::power), true, 1),
      outputNeedleMeter (&p.inputLevelDb, &p.gainReductionDb, &p.outputLevelDb,
                         p.parameters.getRawParameterValue (ParamIDs::power), false, 2),
      thdMeter (&p.clipAmount, p.parameters.getRawParameterValue (ParamIDs::power)),
      inputMeter (&p.inputLevelDb, &p.inputClipped, p.parameters.getRawParameterValue (ParamIDs::power)),
      outputMeter (&p.outputLevelDb, &p.outputClipped, p.parameters.getRawParameterValue (ParamIDs::power)),
      nuclearLogo (&p.inputClipped, &p.outputClipped)
{
    setLookAndFeel (&cyberpunkLookAndFeel);

    addAndMakeVisible (nuclearLogo);
    addAndMakeVisible (monogramBadge);
    addAndMakeVisible (vuScale);

    monogramBadge.onClick = [this] {
        aboutOverlay.setVisible (! aboutOverlay.isVisible());
        if (aboutOverlay.isVisible())
            aboutOverlay.toFront (false);
    };
    aboutOverlay.onClose = [this] { aboutOverlay.setVisible (false); };
    addChildComponent (aboutOverlay);

    setupSectionHeader (feedbackCoreHeader, "FEEDBACK CORE");
    setupSectionHeader (controlRodHeader, "CONTROL ROD");
    setupSectionHeader (thdValveHeader, "THD VALVE");

    setupCaption (grCaption, "GAIN REDUCTION");
    setupCaption (inCaption, "IN");
    setupCaption (outCaption, "OUT");

    setupKnob (inputKnob, ParamIDs::inputDrive, "Input", Theme::Palette::blue);
    setupKnob (ratioKnob, ParamIDs::ratio, "Ratio", Theme::Palette::amber);
    ratioKnob.slider.getProperties().set ("vorlakAtMax", true);
    setupKnob (attackKnob, ParamIDs::attack, "Attack", Theme::Palette::blue);
    setupKnob (releaseKnob, ParamIDs::release, "Release", Theme::Palette::blue);
    setupKnob (outputKnob, ParamIDs::output, "Output", Theme::Palette::blue);
    setupKnob (colourKnob, ParamIDs::colour, "Colour", Theme::Palette::amber);
    setupKnob (scCutoffKnob, ParamIDs::scCutoff, "Cutoff", Theme::Palette::amber);
    setupKnob (scBoostCutKnob, ParamIDs::scBoostCut, "Boost/Cut", Theme::Palette::amber);
    setupKnob (scFrequencyKnob, ParamIDs::scFrequency, "Frequency", Theme::Palette::amber);
    setupKnob (scBandwidthKnob, ParamIDs::scBandwidth, "Bandwidth", Theme::Palette::amber);

    addAndMakeVisible (sidechainEqGraph);

    setupKnob (clipDriveKnob, ParamIDs::clipDrive, "Clip Drive", Theme::Palette::red);

    addAndMakeVisible (grMeter);
    addAndMakeVisible (mainNeedleMeter);
    addAndMakeVisible (outputNeedleMeter);
    addAndMakeVisible (thdMeter);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (powerButton);

    auto& state = audioProcessor.parameters;
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::power, powerButton);

    addAndMakeVisible (limitSwitch);
    limitAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::limit, limitSwitch);

    // Installed after the attachments, so their first settings don't trigger a repaint.
    limitSwitch.onStateChange = [this] { repaint(); };
    powerButton.onStateChange = [this] { repaint(); };

    addAndMakeVisible (clipSwitch);
    clipAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::clipStageOn, clipSwitch);
    addAndMakeVisible (softSwitch);
    softAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::softKnee, softSwitch);

    // Only a press on the inactive half switches slots. The switch then shows the active slot, which
    // is the pressed half unless a restore was still being applied and the switch was refused.
    abSwitch.onChange = [this] (bool toB) {
        if (toB != audioProcessor.isUsingSlotB())
            audioProcessor.toggleABSlot();

        showActiveSlot();
    };

    // A host may restore a state, and with it the other slot, on any thread; the processor signals
    // that and this editor hears it on the message thread. Registered before the switch is first set,
    // so that a restore in between is not missed.
    audioProcessor.activeSlotChanges.addChangeListener (this);

    addAndMakeVisible (abSwitch);
    showActiveSlot();

    setResizable (true, true);
    sizeConstrainer.setSizeLimits (defaultWidth, defaultHeight, maximumWidth, maximumHeight);
    setConstrainer (&sizeConstrainer);
    setSize (defaultWidth, defaultHeight);
}

TamskAudioProcessorEditor::~TamskAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
    audioProcessor.activeSlotChanges.removeChangeListener (this);
}

void TamskAudioProcessorEditor::showActiveSlot()
{
    abSwitch.showingB = audioProcessor.isUsingSlotB();
    abSwitch.repaint();
}

void TamskAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (abSwitch.showingB != audioProcessor.isUsingSlotB())
        showActiveSlot();
}

void TamskAudioProcessorEditor::setupKnob (KnobGroup& knob, const juce::String& parameterID,
                                           const juce::String& caption, juce::Colour accent)
{
    knob.slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    Theme::setAccentColour (knob.slider, accent);
    addAndMakeVisible (knob.slider);

    styleGreyLabel (knob.nameLabel, caption, juce::Justification::centred, panelFont (10.5f, 0.05f));
    addAndMakeVisible (knob.nameLabel);

    knob.valueLabel.setJustificationType (juce::Justification::centred);
    knob.valueLabel.setFont (panelFont (13.5f, 0.0f));
    knob.valueLabel.setColour (juce::Label::textColourId, Theme::Palette::white);
    knob.valueLabel.setColour (juce::Label::backgroundColourId, Theme::Palette::valueFieldBackground);
    addAndMakeVisible (knob.valueLabel);

    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.parameters, parameterID, knob.slider);
    bindValueLabel (knob.slider, audioProcessor.parameters.getParameter (parameterID), knob.valueLabel);
}

void TamskAudioProcessorEditor::bindValueLabel (juce::Slider& slider, juce::RangedAudioParameter* parameter, juce::Label& valueLabel)
{
    if (parameter == nullptr)
        return;

    // The slider's own text reads as the value label does, wherever JUCE shows it.
    slider.textFromValueFunction = [parameter] (double value) { return formatValueText (*parameter, value); };
    valueLabel.setText (formatValueText (*parameter, slider.getValue()), juce::dontSendNotification);

    // The attachment passes a NaN announced for the parameter on to the slider in the instant
    // before the processor takes it back; the label keeps its last finite text through it.
    slider.onValueChange = [&slider, parameter, &valueLabel] {
        if (const auto value = slider.getValue(); std::isfinite (value))
            valueLabel.setText (formatValueText (*parameter, value), juce::dontSendNotification);
    };

    valueLabel.setEditable (true, false, false);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, Theme::Palette::valueFieldBackground.brighter (0.18f));
    valueLabel.setColour (juce::Label::textWhenEditingColourId, Theme::Palette::white);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, Theme::Palette::blue);

    // Typed text goes through the parameter's own parsing, so it always lands inside the range.
    // JUCE's number reading takes "nan" and "inf"; text that reads as such a number changes
    // nothing. Either way the label then shows the formatted value, not what was typed.
    valueLabel.onTextChange = [&slider, parameter, &valueLabel] {
        const auto text = valueLabel.getText();

        if (std::isfinite (text.getDoubleValue()))
        {
            const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text));

            if (std::isfinite (normalised))
                slider.setValue (parameter->convertFrom0to1 (normalised), juce::sendNotificationSync);
        }

        valueLabel.setText (formatValueText (*parameter, slider.getValue()), juce::dontSendNotification);
    };
}

juce::String TamskAudioProcessorEditor::formatValueText (const juce::RangedAudioParameter& parameter, double value)
{
    const auto normalised = parameter.convertTo0to1 (static_cast<float> (value));
    auto text = parameter.getText (normalised, 0);

    if (const auto label = parameter.getLabel(); label.isNotEmpty())
        text << " " << label;

    return text;
}

void TamskAudioProcessorEditor::setupCaption (juce::Label& label, const juce::String& text)
{
    styleGreyLabel (label, text, juce::Justification::centred, panelFont (9.0f, 0.06f));
    addAndMakeVisible (label);
}

void TamskAudioProcessorEditor::setupSectionHeader (juce::Label& label, const juce::String& text)
{
    styleGreyLabel (label, text, juce::Justification::centredLeft, panelFont (10.5f, 0.16f));
    addAndMakeVisible (label);
}
