#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

// The response curve of the detector's side-chain high-pass and peak filters, drawn from the
// four side-chain parameters with the engine's own filter designs (always at 48 kHz).
// Parameter changes, on any thread, only post an update; the repaint happens on the message thread.
class SidechainEQGraph final : public juce::Component,
                               private juce::AudioProcessorValueTreeState::Listener,
                               private juce::AsyncUpdater
{
public:
    // The parameter state must outlive the graph.
    explicit SidechainEQGraph (juce::AudioProcessorValueTreeState& state);
    ~SidechainEQGraph() override;

    void paint (juce::Graphics& g) override;

    // Level in dB (clamped to the axis, -18..+18) that the curve shows at a frequency, from the
    // parameters' current values.
    float getResponseDb (double frequencyHz) const;

    // Axis positions in the graph's own coordinates at its current size.
    float frequencyToX (double frequencyHz) const noexcept;
    float levelToY (float levelDb) const noexcept;

    bool isPeakActive() const;

    // True between a side-chain parameter change and the repaint it posted.
    bool isRefreshPending() const noexcept { return isUpdatePending(); }

private:
    struct Designs
    {
        juce::dsp::IIR::Coefficients<float>::Ptr highPass;
        juce::dsp::IIR::Coefficients<float>::Ptr peak;
    };

    struct Settings
    {
        float cutoffHz;
        float boostCutDb;
        float frequencyHz;
        float bandwidthOct;
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    Settings readSettings() const;
    static Designs makeDesigns (const Settings& settings);
    static float levelFor (const Designs& designs, double frequencyHz);

    juce::AudioProcessorValueTreeState& parameterState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainEQGraph)
};
