/*
 * Runs one audio block. It reads every raw parameter value into blockValues behind a finite guard
 * and copies those values into each channel's compressor and clip records. It processes the
 * channels in pairs through ChannelChain, then publishes input and output peaks, gain reduction
 * and clip amount for the meters. blockValues persists between blocks, which lets a non-finite raw
 * value fall back to the previous one. With power off, the buffer is left as it came and every
 * record's running state is reset.
 */
#include "TamskAudioProcessor.h"

#include "ChannelChain.h"
#include "RatioTable.h"
#include "RawParameterValue.h"

namespace
{
// Stores a new value and reports whether it really changed.
bool storeIfChanged (float& field, float value) noexcept
{
    // Approximate equality means a value that only wobbles in its last bits counts as unchanged,
    // so it triggers no recomputation of ballistics or side-chain coefficients.
    if (juce::approximatelyEqual (value, field))
        return false;

    field = value;
    return true;
}
} // namespace

void TamskAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Stamped on each block so MeterReset::shouldReset can tell when blocks have stopped coming.
    lastProcessTimeMs = juce::Time::getMillisecondCounter();
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Every value read here passes the same guard: a NaN or an infinity in a raw value (changes
    // crossing on two threads can let one in) keeps the value the last block ran on.
    using RawParameterValue::finiteOr;
    using RawParameterValue::isOn;
    auto& v = blockValues;
    v.inputDriveDb = finiteOr (inputDriveParam->load(), v.inputDriveDb);
    v.ratioIndex = finiteOr (ratioParam->load(), v.ratioIndex);
    v.attackMs = finiteOr (attackParam->load(), v.attackMs);
    v.releaseMs = finiteOr (releaseParam->load(), v.releaseMs);
    v.outputDb = finiteOr (outputParam->load(), v.outputDb);
    v.clipDriveDb = finiteOr (clipDriveParam->load(), v.clipDriveDb);
    v.colourPercent = finiteOr (colourParam->load(), v.colourPercent);
    v.scCutoffHz = finiteOr (scCutoffParam->load(), v.scCutoffHz);
    v.scBoostCutDb = finiteOr (scBoostCutParam->load(), v.scBoostCutDb);
    v.scFrequencyHz = finiteOr (scFrequencyParam->load(), v.scFrequencyHz);
    v.scBandwidthOct = finiteOr (scBandwidthParam->load(), v.scBandwidthOct);
    v.clipStageOn = isOn (clipStageOnParam->load(), v.clipStageOn);
    v.softKnee = isOn (softKneeParam->load(), v.softKnee);
    v.power = isOn (powerParam->load(), v.power);
    v.limit = isOn (limitParam->load(), v.limit);
    const auto ratioValue = RatioTable::ratioForRawValue (v.ratioIndex);

    // Peak over every channel, floored at -60 dB for the meter; a sample at or beyond full scale
    // marks a clip.
    const auto inputPeak = buffer.getMagnitude (0, numSamples);
    inputLevelDb = juce::Decibels::gainToDecibels (inputPeak, -60.0f);
    inputClipped = inputPeak >= 1.0f;

    auto grMax = 0.0f;
    auto clipMax = 0.0f;

    if (v.power)
    {
        // Channels beyond the allocated records pass through untouched, and records beyond the
        // buffer's channels are left alone.
        const auto numRecords = std::min (numChannels, static_cast<int> (channelStates.size()));

        // Copies the block's values into channel i's records; returns whether its clip stage is on.
        auto setUpChannel = [&] (int i) {
            auto& cs = channelStates[static_cast<size_t> (i)];
            auto& ks = clipStates[static_cast<size_t> (i)];

            cs.inputGain = juce::Decibels::decibelsToGain (v.inputDriveDb);

            // Each changed time constant recomputes the ballistics at once, as the records expect.
            if (storeIfChanged (cs.ratio, std::max (ratioValue, 1.01f)))
                cs.updateBallistics();
            if (storeIfChanged (cs.attackMs, v.attackMs))
                cs.updateBallistics();
            if (storeIfChanged (cs.releaseMs, v.releaseMs))
                cs.updateBallistics();

            cs.outputGain = juce::Decibels::decibelsToGain (v.outputDb);
            // Colour arrives in percent: 50 gives 0.5, and anything outside 0 to 100 is clamped.
            cs.colourAmount = juce::jlimit (0.0f, 1.0f, v.colourPercent * 0.01f);

            auto& eq = cs.sideChainEq;
            // The flag is or-ed and never cleared here, so a change made in a block that skips the
            // rebuild is still pending in the next block.
            eq.dirty |= storeIfChanged (eq.cutoffHz, v.scCutoffHz);
            eq.dirty |= storeIfChanged (eq.boostCutDb, v.scBoostCutDb);
            eq.dirty |= storeIfChanged (eq.frequencyHz, v.scFrequencyHz);
            eq.dirty |= storeIfChanged (eq.bandwidthOct, v.scBandwidthOct);

            // The soft switch widens the knee from 6 to 24 dB.
            cs.kneeWidthDb = v.softKnee ? 24.0f : 6.0f;

            ks.clipGain = juce::Decibels::decibelsToGain (v.clipDriveDb);
            ks.limitOn = v.limit;

            // The designs are rebuilt before the first detector sample, so not in an empty block.
            if (eq.dirty && numSamples > 0)
                eq.updateCoefficients();

            return v.clipStageOn;
        };

        auto readMeters = [&] (int i, bool clipOn) {
            const auto reduction = channelStates[static_cast<size_t> (i)].reductionDb;
            // Keeps the signed reduction with the largest magnitude across channels; the meter
            // shows its absolute value.
            if (std::abs (reduction) > std::abs (grMax))
                grMax = reduction;
            if (clipOn)
                clipMax = std::max (clipMax, clipStates[static_cast<size_t> (i)].clipMeter);
        };

        // Channels run two at a time (the chains of a pair overlap in the processor).
        for (int i = 0; i < numRecords; i += 2)
        {
            const auto clipOn0 = setUpChannel (i);

            if (i + 1 < numRecords)
            {
                const auto clipOn1 = setUpChannel (i + 1);
                ChannelChain::processPair (channelStates[static_cast<size_t> (i)], clipStates[static_cast<size_t> (i)], clipOn0,
                                           buffer.getWritePointer (i),
                                           channelStates[static_cast<size_t> (i + 1)], clipStates[static_cast<size_t> (i + 1)], clipOn1,
                                           buffer.getWritePointer (i + 1), numSamples);
                readMeters (i, clipOn0);
                readMeters (i + 1, clipOn1);
            }
            else
            {
                ChannelChain::process (channelStates[static_cast<size_t> (i)], clipStates[static_cast<size_t> (i)], clipOn0,
                                       buffer.getWritePointer (i), numSamples);
                readMeters (i, clipOn0);
            }
        }
    }
    else
    {
        // Every record goes through ChannelChain::resetRunningState, not only those with a channel
        // in this buffer.
        for (size_t i = 0; i < channelStates.size(); ++i)
            ChannelChain::resetRunningState (channelStates[i], clipStates[i]);
    }

    // Measured after processing; with power off it equals the input peak.
    const auto outputPeak = buffer.getMagnitude (0, numSamples);
    outputLevelDb = juce::Decibels::gainToDecibels (outputPeak, -60.0f);
    outputClipped = outputPeak >= 1.0f;

    gainReductionDb = std::abs (grMax);
    // Stays 0 unless power is on and some channel's clip stage is on.
    clipAmount = clipMax;
}
