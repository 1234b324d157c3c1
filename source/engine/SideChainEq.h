#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// The detector's equaliser: a high-pass and a peak (bell) filter on the compressor's side chain.
// The side-chain display draws its curve with the same designs (see makeHighPassDesign and
// makePeakDesign), so what the panel shows is what the detector hears.
struct SideChainEq
{
    double sampleRate = 44100.0;
    float cutoffHz = 20.0f;
    float boostCutDb = 0.0f;
    float frequencyHz = 650.0f;
    float bandwidthOct = 1.8f;

    bool dirty = true;            // the designs must be rebuilt before the next detector sample
    bool highPassBypassed = true; // the chain skips the high-pass
    bool peakFlat = true;         // the chain skips the peak filter

    juce::dsp::IIR::Filter<float> highPass;
    juce::dsp::IIR::Filter<float> peak;

    // Rebuilds both designs from the five values above, writes them into the filters' own
    // coefficient objects (so the filters keep their state) and clears dirty. Allocates nothing:
    // safe on the audio thread.
    void updateCoefficients() noexcept;

    // Design rules shared with the side-chain display.
    static constexpr float highPassBypassHz = 20.01f;
    static constexpr float flatGainDb = 0.01f;
    static constexpr float minimumBandwidthOct = 0.05f;

    static float designFrequencyLimitHz (double sampleRate) noexcept;
    static float clampDesignFrequency (float frequencyHz, float limitHz) noexcept;
    static float qForBandwidth (float bandwidthOct) noexcept;

    // The designs as new coefficient objects, for the display on the message thread. Allocate.
    static juce::dsp::IIR::Coefficients<float>::Ptr makeHighPassDesign (double sampleRate, float cutoffHz);
    static juce::dsp::IIR::Coefficients<float>::Ptr makePeakDesign (double sampleRate, float frequencyHz,
                                                                    float boostCutDb, float bandwidthOct);

    // The same designs as (b0, b1, b2, a0, a1, a2) arrays, before the division by a0. Assigning
    // one to a coefficient object divides by a0 exactly as the factories above do and reuses the
    // object's storage: the same coefficients to the bit, with no allocation.
    using RawDesign = std::array<float, 6>;
    static RawDesign highPassDesign (double sampleRate, float cutoffHz) noexcept;
    static RawDesign peakDesign (double sampleRate, float frequencyHz, float boostCutDb, float bandwidthOct) noexcept;
};
