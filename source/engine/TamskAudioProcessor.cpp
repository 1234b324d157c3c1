#include "TamskAudioProcessor.h"

#include "ChannelChain.h"
#include "MeterReset.h"
#include "ParamIDs.h"
#include "ui/TamskAudioProcessorEditor.h"

TamskAudioProcessor::TamskAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    inputDriveParam = parameters.getRawParameterValue (ParamIDs::inputDrive);
    ratioParam = parameters.getRawParameterValue (ParamIDs::ratio);
    attackParam = parameters.getRawParameterValue (ParamIDs::attack);
    releaseParam = parameters.getRawParameterValue (ParamIDs::release);
    outputParam = parameters.getRawParameterValue (ParamIDs::output);
    clipDriveParam = parameters.getRawParameterValue (ParamIDs::clipDrive);
    clipStageOnParam = parameters.getRawParameterValue (ParamIDs::clipStageOn);
    softKneeParam = parameters.getRawParameterValue (ParamIDs::softKnee);
    colourParam = parameters.getRawParameterValue (ParamIDs::colour);
    scCutoffParam = parameters.getRawParameterValue (ParamIDs::scCutoff);
    scBoostCutParam = parameters.getRawParameterValue (ParamIDs::scBoostCut);
    scFrequencyParam = parameters.getRawParameterValue (ParamIDs::scFrequency);
    scBandwidthParam = parameters.getRawParameterValue (ParamIDs::scBandwidth);
    powerParam = parameters.getRawParameterValue (ParamIDs::power);
    limitParam = parameters.getRawParameterValue (ParamIDs::limit);

    // No other thread can reach the processor yet, so the parameter state's lock is taken safely here.
    savedParameterTree = parameters.copyState();

    startTimer (100);
}

TamskAudioProcessor::~TamskAudioProcessor()
{
    stopTimer();
}

const juce::String TamskAudioProcessor::getName() const { return "Vorlak Q7"; }

void TamskAudioProcessor::prepareToPlay (double requestedRate, int /*maximumExpectedSamplesPerBlock*/)
{
    // A rate below zero or NaN is no rate: it counts as zero, the rate a processor reports before it
    // is prepared. At zero the release and the colour stage's DC blocker are instant (at an infinite
    // rate they would stand still); the attack is held at the fastest the feedback loop can follow,
    // a coefficient of 1 - 1.75/R at a ratio of R (0.713 at 6.1:1), and is instant only at 1.1:1.
    // Every sample stays finite; a NaN or a negative rate would fill the chain with NaN.
    const auto sampleRate = requestedRate >= 0.0 ? requestedRate : 0.0;

    const auto numChannels = static_cast<size_t> (std::max (1, getTotalNumInputChannels()));
    channelStates.resize (numChannels);
    clipStates.resize (numChannels);

    for (size_t i = 0; i < numChannels; ++i)
    {
        auto& state = channelStates[i];
        state.sampleRate = sampleRate;
        state.dcCoeff = std::exp (-125.66371f / static_cast<float> (sampleRate)); // 20 Hz corner

        auto& eq = state.sideChainEq;
        eq.sampleRate = sampleRate;
        eq.dirty = true;
        eq.updateCoefficients();

        state.updateBallistics();

        // After the designs: a filter sizes its state for the order of its coefficients when it
        // is reset, so the first block finds it sized and allocates nothing.
        ChannelChain::resetRunningState (state, clipStates[i]);
    }
}

void TamskAudioProcessor::releaseResources() {}

double TamskAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TamskAudioProcessor::acceptsMidi() const { return false; }
bool TamskAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TamskAudioProcessor::createEditor()
{
    return new TamskAudioProcessorEditor (*this);
}

bool TamskAudioProcessor::hasEditor() const { return true; }

int TamskAudioProcessor::getNumPrograms() { return 1; }
int TamskAudioProcessor::getCurrentProgram() { return 0; }
void TamskAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts list this name and Steinberg's validator rejects an empty one.
const juce::String TamskAudioProcessor::getProgramName (int) { return "Default"; }

void TamskAudioProcessor::changeProgramName (int, const juce::String&) {}

bool TamskAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void TamskAudioProcessor::timerCallback()
{
    resetMetersIfIdle (juce::Time::getMillisecondCounter());
}

void TamskAudioProcessor::resetMetersIfIdle (juce::uint32 nowMs)
{
    if (! MeterReset::shouldReset (nowMs, lastProcessTimeMs.load()))
        return;

    inputLevelDb = -60.0f;
    outputLevelDb = -60.0f;
    gainReductionDb = 0.0f;
    clipAmount = 0.0f;
    inputClipped = false;
    outputClipped = false;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TamskAudioProcessor();
}
