#include "TamskAudioProcessor.h"

#include "ChannelChain.h"
#include "ParameterDefaults.h"
#include "RatioTable.h"
#include "RawParameterValue.h"

namespace
{
// Stores a new value and reports whether it really changed.
bool storeIfChanged (float& field, float value) noexcept
{
    if (juce::approximatelyEqual (value, field))
        return false;

    field = value;
    return true;
}
} // namespace

void TamskAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    lastProcessTimeMs = juce::Time::getMillisecondCounter();
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Every value read here passes the same guard: a NaN or an infinity that changes crossing on
    // two threads let into a raw value for an instant runs the block on that parameter's default.
    namespace Defaults = ParameterDefaults;
    using RawParameterValue::finiteOr;
    using RawParameterValue::isOn;
    const auto inputDrive = finiteOr (inputDriveParam->load(), Defaults::inputDriveDb);
    const auto ratioValue = RatioTable::ratioForRawValue (finiteOr (ratioParam->load(), static_cast<float> (RatioTable::defaultIndex)));
    const auto attack = finiteOr (attackParam->load(), Defaults::attackMs);
    const auto release = finiteOr (releaseParam->load(), Defaults::releaseMs);
    const auto output = finiteOr (outputParam->load(), Defaults::outputDb);
    const auto clipDrive = finiteOr (clipDriveParam->load(), Defaults::clipDriveDb);
    const auto colour = finiteOr (colourParam->load(), Defaults::colourPercent);
    const auto scCutoff = finiteOr (scCutoffParam->load(), Defaults::scCutoffHz);
    const auto scBoostCut = finiteOr (scBoostCutParam->load(), Defaults::scBoostCutDb);
    const auto scFrequency = finiteOr (scFrequencyParam->load(), Defaults::scFrequencyHz);
    const auto scBandwidth = finiteOr (scBandwidthParam->load(), Defaults::scBandwidthOct);
    const auto powerOn = isOn (powerParam->load(), Defaults::power);
    const auto limitOn = isOn (limitParam->load(), Defaults::limit);

    const auto inputPeak = buffer.getMagnitude (0, numSamples);
    inputLevelDb = juce::Decibels::gainToDecibels (inputPeak, -60.0f);
    inputClipped = inputPeak >= 1.0f;

    auto grMax = 0.0f;
    auto clipMax = 0.0f;

    if (powerOn)
    {
        const auto numRecords = std::min (numChannels, static_cast<int> (channelStates.size()));

        // Copies the block's values into channel i's records; returns whether its clip stage is on.
        auto setUpChannel = [&] (int i) {
            auto& cs = channelStates[static_cast<size_t> (i)];
            auto& ks = clipStates[static_cast<size_t> (i)];

            cs.inputGain = juce::Decibels::decibelsToGain (inputDrive);

            // Each changed time constant recomputes the ballistics at once, as the records expect.
            if (storeIfChanged (cs.ratio, std::max (ratioValue, 1.01f)))
                cs.updateBallistics();
            if (storeIfChanged (cs.attackMs, attack))
                cs.updateBallistics();
            if (storeIfChanged (cs.releaseMs, release))
                cs.updateBallistics();

            cs.outputGain = juce::Decibels::decibelsToGain (output);
            cs.colourAmount = juce::jlimit (0.0f, 1.0f, colour * 0.01f);

            auto& eq = cs.sideChainEq;
            eq.dirty |= storeIfChanged (eq.cutoffHz, scCutoff);
            eq.dirty |= storeIfChanged (eq.boostCutDb, scBoostCut);
            eq.dirty |= storeIfChanged (eq.frequencyHz, scFrequency);
            eq.dirty |= storeIfChanged (eq.bandwidthOct, scBandwidth);

            cs.kneeWidthDb = isOn (softKneeParam->load(), Defaults::softKnee) ? 24.0f : 6.0f;

            ks.clipGain = juce::Decibels::decibelsToGain (clipDrive);
            ks.limitOn = limitOn;

            const auto clipOn = isOn (clipStageOnParam->load(), Defaults::clipStageOn);

            // The designs are rebuilt before the first detector sample, so not in an empty block.
            if (eq.dirty && numSamples > 0)
                eq.updateCoefficients();

            return clipOn;
        };

        auto readMeters = [&] (int i, bool clipOn) {
            const auto reduction = channelStates[static_cast<size_t> (i)].reductionDb;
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
        for (size_t i = 0; i < channelStates.size(); ++i)
            ChannelChain::resetRunningState (channelStates[i], clipStates[i]);
    }

    const auto outputPeak = buffer.getMagnitude (0, numSamples);
    outputLevelDb = juce::Decibels::gainToDecibels (outputPeak, -60.0f);
    outputClipped = outputPeak >= 1.0f;

    gainReductionDb = std::abs (grMax);
    clipAmount = clipMax;
}
