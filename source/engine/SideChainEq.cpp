#include "SideChainEq.h"

float SideChainEq::designFrequencyLimitHz (double rate) noexcept
{
    return static_cast<float> (rate * 0.45);
}

float SideChainEq::clampDesignFrequency (float frequencyHz, float limitHz) noexcept
{
    if (frequencyHz < 20.0f)
        return 20.0f;
    return std::min (limitHz, frequencyHz);
}

float SideChainEq::qForBandwidth (float bandwidthOct) noexcept
{
    const auto e = std::pow (2.0f, std::max (bandwidthOct, minimumBandwidthOct));
    return std::sqrt (e) / (e - 1.0f);
}

juce::dsp::IIR::Coefficients<float>::Ptr SideChainEq::makeHighPassDesign (double rate, float cutoff)
{
    const auto frequency = clampDesignFrequency (cutoff, designFrequencyLimitHz (rate));
    return juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, frequency);
}

juce::dsp::IIR::Coefficients<float>::Ptr SideChainEq::makePeakDesign (double rate, float frequency,
                                                                       float gainDb, float bandwidth)
{
    const auto centre = clampDesignFrequency (frequency, designFrequencyLimitHz (rate));
    const auto gainFactor = juce::Decibels::decibelsToGain (gainDb);
    return juce::dsp::IIR::Coefficients<float>::makePeakFilter (rate, centre, qForBandwidth (bandwidth), gainFactor);
}

void SideChainEq::updateCoefficients()
{
    highPassBypassed = cutoffHz <= highPassBypassHz;
    peakFlat = std::abs (boostCutDb) < flatGainDb;

    // Assigning into the filters' existing coefficient objects keeps their pointers and their
    // state: the detector's filter memory carries on through a parameter change.
    *highPass.coefficients = *makeHighPassDesign (sampleRate, cutoffHz);
    *peak.coefficients = *makePeakDesign (sampleRate, frequencyHz, boostCutDb, bandwidthOct);

    dirty = false;
}
