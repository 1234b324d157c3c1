/*
 * Builds the side-chain detector's high-pass and peak filter designs from the sample rate and the
 * struct's five values. Each design first clamps its frequency between 20 Hz and 0.45 of the rate,
 * then comes out as a raw six-value array. The make factories wrap those same arrays in new
 * coefficient objects for the display, while updateCoefficients writes them into the filters'
 * existing objects and sets the two skip flags.
 */
#include "SideChainEq.h"

namespace
{
using ArrayDesigns = juce::dsp::IIR::ArrayCoefficients<float>;
} // namespace

float SideChainEq::designFrequencyLimitHz (double rate) noexcept
{
    // At 48000 Hz the limit is 21600 Hz, which stays below the 24000 Hz Nyquist frequency.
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
    // Clamping the bandwidth to at least 0.05 octave keeps e above 1, so the division below never
    // divides by zero; at 1 octave, e is 2 and Q is about 1.41.
    const auto e = std::pow (2.0f, std::max (bandwidthOct, minimumBandwidthOct));
    return std::sqrt (e) / (e - 1.0f);
}

juce::dsp::IIR::Coefficients<float>::Ptr SideChainEq::makeHighPassDesign (double rate, float cutoff)
{
    return new juce::dsp::IIR::Coefficients<float> (highPassDesign (rate, cutoff));
}

juce::dsp::IIR::Coefficients<float>::Ptr SideChainEq::makePeakDesign (double rate, float frequency,
                                                                      float gainDb, float bandwidth)
{
    return new juce::dsp::IIR::Coefficients<float> (peakDesign (rate, frequency, gainDb, bandwidth));
}

SideChainEq::RawDesign SideChainEq::highPassDesign (double rate, float cutoff) noexcept
{
    const auto frequency = clampDesignFrequency (cutoff, designFrequencyLimitHz (rate));
    return ArrayDesigns::makeHighPass (rate, frequency);
}

SideChainEq::RawDesign SideChainEq::peakDesign (double rate, float frequency, float gainDb, float bandwidth) noexcept
{
    const auto centre = clampDesignFrequency (frequency, designFrequencyLimitHz (rate));
    const auto gainFactor = juce::Decibels::decibelsToGain (gainDb);
    return ArrayDesigns::makePeakFilter (rate, centre, qForBandwidth (bandwidth), gainFactor);
}

void SideChainEq::updateCoefficients() noexcept
{
    // Both designs are still written while a filter is skipped, so turning it back on uses the
    // current values.
    highPassBypassed = cutoffHz <= highPassBypassHz;
    peakFlat = std::abs (boostCutDb) < flatGainDb;

    // Written into the filters' existing coefficient objects: they keep their pointers, their
    // storage (sized for eight values when the filter was built) and their state, so the
    // detector's filter memory carries on through a parameter change.
    *highPass.coefficients = highPassDesign (sampleRate, cutoffHz);
    *peak.coefficients = peakDesign (sampleRate, frequencyHz, boostCutDb, bandwidthOct);

    dirty = false;
}
