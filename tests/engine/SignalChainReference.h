/*
 * Provides the test side of the compressor chain: a Settings record of raw parameter values, apply
 * to write them into a TamskAudioProcessor, processBlock as a literal per-sample model of a block,
 * and signal generators with fill to load buffers. processBlock reads and updates the processor's
 * own channelStates, clipStates and meter fields, so its state carries over between calls. Blocks
 * must therefore be fed in order, with fill's firstSample advancing by the block length.
 */
#pragma once

#include "../ParameterTestHelpers.h"
#include "engine/ChannelChain.h"
#include "engine/ParamIDs.h"
#include "engine/RatioTable.h"
#include "engine/TamskAudioProcessor.h"

#include <cmath>
#include <functional>

// Test support for the compressor chain: settings, signals, and a plain sample-by-sample
// transcription of the chain's arithmetic that the optimised chain is checked against.
namespace SignalChainReference
{
// Raw parameter values, in the parameters' own units; the defaults are the product's defaults.
struct Settings
{
    float inputDrive = -2.29f;
    float ratioIndex = 4.0f;
    float attack = 5.618f;
    float release = 254.0f;
    float output = 6.21f;
    float colour = 0.0f;
    float clipDrive = 0.0f;
    bool clipStageOn = false;
    bool softKnee = false;
    float scCutoff = 20.0f;
    float scBoostCut = 0.0f;
    float scFrequency = 650.0f;
    float scBandwidth = 1.8f;
    bool power = true;
    bool limit = false;
};

// Writes the raw values the processor's chain reads (exact values, no snapping to the
// parameters' intervals; the message-thread side of the parameters is not involved).
inline void apply (TamskAudioProcessor& p, const Settings& s)
{
    // Every field goes through setRaw, booleans as 1 or 0, which processBlock compares against
    // 0.5.
    auto set = [&p] (const char* id, float v) { ParameterTestHelpers::setRaw (p, id, v); };
    set (ParamIDs::inputDrive, s.inputDrive);
    set (ParamIDs::ratio, s.ratioIndex);
    set (ParamIDs::attack, s.attack);
    set (ParamIDs::release, s.release);
    set (ParamIDs::output, s.output);
    set (ParamIDs::colour, s.colour);
    set (ParamIDs::clipDrive, s.clipDrive);
    set (ParamIDs::clipStageOn, s.clipStageOn ? 1.0f : 0.0f);
    set (ParamIDs::softKnee, s.softKnee ? 1.0f : 0.0f);
    set (ParamIDs::scCutoff, s.scCutoff);
    set (ParamIDs::scBoostCut, s.scBoostCut);
    set (ParamIDs::scFrequency, s.scFrequency);
    set (ParamIDs::scBandwidth, s.scBandwidth);
    set (ParamIDs::power, s.power ? 1.0f : 0.0f);
    set (ParamIDs::limit, s.limit ? 1.0f : 0.0f);
}

// The whole block, one literal step after the other, on p's records and meters.
inline void processBlock (TamskAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    auto raw = [&p] (const char* id) { return p.parameters.getRawParameterValue (id)->load(); };
    using Db = juce::Decibels;

    p.lastProcessTimeMs = juce::Time::getMillisecondCounter();
    juce::ScopedNoDenormals noDenormals;

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    // Most parameters are read once per block, so a change takes effect at the next block
    // boundary.
    const auto inputDrive = raw (ParamIDs::inputDrive);
    const auto rawRatio = raw (ParamIDs::ratio);
    const auto attack = raw (ParamIDs::attack);
    const auto release = raw (ParamIDs::release);
    const auto output = raw (ParamIDs::output);
    const auto clipDrive = raw (ParamIDs::clipDrive);
    const auto colour = raw (ParamIDs::colour);
    const auto scCutoff = raw (ParamIDs::scCutoff);
    const auto scBoostCut = raw (ParamIDs::scBoostCut);
    const auto scFrequency = raw (ParamIDs::scFrequency);
    const auto scBandwidth = raw (ParamIDs::scBandwidth);
    const auto powerOn = raw (ParamIDs::power) > 0.5f;
    const auto limitOn = raw (ParamIDs::limit) > 0.5f;

    // The ratio parameter is an index: it is rounded and clamped to 0..8 before the table lookup,
    // so 4.4 reads entry 4 and 9.7 reads entry 8.
    const auto ratioIndex = juce::jlimit (0, 8, static_cast<int> (std::round (rawRatio)));
    const auto ratioValue = RatioTable::values[static_cast<size_t> (ratioIndex)];

    // The two-argument getMagnitude spans all channels, so the input meter is the peak of every
    // channel before processing, and a peak of 1.0 or more marks clipping.
    auto peak = buffer.getMagnitude (0, numSamples);
    p.inputLevelDb = Db::gainToDecibels (peak, -60.0f);
    p.inputClipped = peak >= 1.0f;

    float grMax = 0.0f, clipMax = 0.0f;

    if (powerOn)
    {
        // Stops at the smaller of the buffer's channel count and the number of channel states;
        // channels beyond that pass through untouched.
        for (size_t i = 0; i < static_cast<size_t> (numChannels) && i < p.channelStates.size(); ++i)
        {
            auto& cs = p.channelStates[i];
            auto& ks = p.clipStates[i];
            auto& eq = cs.sideChainEq;

            cs.inputGain = Db::decibelsToGain (inputDrive);
            // Ratio is floored at 1.01, so the factor R - 1 used below is never under 0.01.
            const auto r = std::max (ratioValue, 1.01f);
            // Ballistics are recomputed only when ratio, attack or release actually changed.
            if (! juce::approximatelyEqual (r, cs.ratio))
            {
                cs.ratio = r;
                cs.updateBallistics();
            }
            if (! juce::approximatelyEqual (attack, cs.attackMs))
            {
                cs.attackMs = attack;
                cs.updateBallistics();
            }
            if (! juce::approximatelyEqual (release, cs.releaseMs))
            {
                cs.releaseMs = release;
                cs.updateBallistics();
            }
            cs.outputGain = Db::decibelsToGain (output);
            cs.colourAmount = juce::jlimit (0.0f, 1.0f, colour * 0.01f);
            // EQ changes only mark the EQ dirty; the redesign happens in the sample loop, on the
            // first sample that sees the flag.
            if (! juce::approximatelyEqual (scCutoff, eq.cutoffHz))
            {
                eq.cutoffHz = scCutoff;
                eq.dirty = true;
            }
            if (! juce::approximatelyEqual (scBoostCut, eq.boostCutDb))
            {
                eq.boostCutDb = scBoostCut;
                eq.dirty = true;
            }
            if (! juce::approximatelyEqual (scFrequency, eq.frequencyHz))
            {
                eq.frequencyHz = scFrequency;
                eq.dirty = true;
            }
            if (! juce::approximatelyEqual (scBandwidth, eq.bandwidthOct))
            {
                eq.bandwidthOct = scBandwidth;
                eq.dirty = true;
            }
            // The knee is 24 dB wide with the soft knee on and 6 dB otherwise.
            cs.kneeWidthDb = raw (ParamIDs::softKnee) > 0.5f ? 24.0f : 6.0f;
            ks.clipGain = Db::decibelsToGain (clipDrive);
            ks.limitOn = limitOn;
            auto* data = buffer.getWritePointer (static_cast<int> (i));
            const auto clipOn = raw (ParamIDs::clipStageOn) > 0.5f;

            // The colour curve's turning points, where s' = 1 + 0.3 A y - 0.24 A y^2 = 0.
            const auto c2 = 0.15 * cs.colourAmount, c3 = 0.08 * cs.colourAmount;
            // Roots of 1 + 2 c2 y - 3 c3 y^2 = 0; with A = 1, c2 = 0.15 and c3 = 0.08 give yLow ≈
            // -1.51 and yHigh ≈ 2.76. Both are read only when A > 0.0001.
            const auto yLow = static_cast<float> ((c2 - std::sqrt (c2 * c2 + 3.0 * c3)) / (3.0 * c3));
            const auto yHigh = static_cast<float> ((c2 + std::sqrt (c2 * c2 + 3.0 * c3)) / (3.0 * c3));

            for (int j = 0; j < numSamples; ++j)
            {
                const auto x = data[j];
                const auto a = cs.inputGain * x;
                // The detector hears the previous output sample, not this input, so the first
                // sample of a block uses the last one of the block before.
                auto d = cs.feedbackSample;

                if (eq.dirty)
                    eq.updateCoefficients();
                // A skipped stage is not run, so its state stays as it was while it is skipped.
                if (! eq.highPassBypassed)
                    d = eq.highPass.processSample (d);
                if (! eq.peakFlat)
                    d = eq.peak.processSample (d);

                // The 1e-8 offset keeps the logarithm finite on silence, and levels are floored at
                // -100 dB.
                const auto level = Db::gainToDecibels (std::abs (d) + 1e-8f, -100.0f);
                const auto over = level - cs.thresholdDb;
                const auto k = cs.kneeWidthDb;
                const auto R = cs.ratio;

                // Target reduction in dB. Inside the knee it rises quadratically from 0 at over =
                // -k/2 to (R - 1) k/2 at over = k/2, where it meets the hard-knee line; e.g. R =
                // 4, k = 6, over = 0 gives 3 × 0.25 × 3 = 2.25 dB, and over = 10 gives 30 dB.
                float target;
                if (k > 0.0f && -k / 2.0f < over && over < k / 2.0f)
                    target = (R - 1.0f) * std::pow ((over + k / 2.0f) / k, 2.0f) * k / 2.0f;
                else if (over > 0.0f)
                    target = (R - 1.0f) * over;
                else
                    target = 0.0f;

                // Attack applies while the target exceeds the current reduction in magnitude,
                // release otherwise; either way reductionDb moves one pole-step towards target.
                const auto coeff = std::abs (target) > std::abs (cs.reductionDb) ? cs.attackCoeff : cs.releaseCoeff;
                cs.reductionDb = (cs.reductionDb - target) * coeff + target;

                const auto g = Db::decibelsToGain (-cs.reductionDb);
                auto y = g * a;
                // Stored before colour, output gain and clipping, so the next sample's detector
                // sees the signal without them.
                cs.feedbackSample = y;

                const auto A = cs.colourAmount;
                if (A > 0.0001f)
                {
                    // Beyond its turning points the curve holds its extreme value.
                    if (y < yLow)
                        y = yLow;
                    if (y > yHigh)
                        y = yHigh;

                    // A cubic saturation followed by a first-order DC blocker, which removes the
                    // offset that the squared term adds.
                    const auto s = y + (0.15f * A) * y * y - (0.08f * A) * y * y * y;
                    const auto out = cs.dcCoeff * cs.dcPrevOut + (s - cs.dcPrevIn);
                    cs.dcPrevIn = s;
                    cs.dcPrevOut = out;
                    y = out;
                }

                y = y * cs.outputGain;

                if (clipOn)
                {
                    // The clipper works on the driven signal; dividing by clipGain afterwards
                    // restores the level, so clip drive sets how hard it clips rather than the
                    // loudness.
                    const auto v = y * ks.clipGain;
                    float h;
                    if (ks.limitOn)
                    {
                        h = std::clamp (v, -ks.ceiling, ks.ceiling);
                        const auto m = std::max (std::abs ((h + ks.previousSample) * 0.5f), std::abs (h));
                        if (m > ks.ceiling)
                            h = h * (ks.ceiling / m);
                    }
                    else
                    {
                        h = tanhf (v);
                    }
                    // Stored before dividing by clipGain, so previousSample stays in the driven
                    // scale the ceiling applies to.
                    ks.previousSample = h;
                    h = h / ks.clipGain;
                    // The clip meter is 2.5 times the level removed, clamped to 0..1, held as a
                    // peak that decays by 0.995 per sample; e.g. y = 0.8 clipped to 0.6 reads 0.5.
                    const auto t = std::clamp ((std::abs (y) - std::abs (h)) * 2.5f, 0.0f, 1.0f);
                    if (t > ks.clipMeter)
                        ks.clipMeter = t;
                    else
                        ks.clipMeter = ks.clipMeter * 0.995f;
                    y = h;
                }

                data[j] = y;
            }

            // Keeps the signed reduction of largest magnitude across channels, each taken at the
            // block's last sample rather than its maximum over the block.
            if (std::abs (cs.reductionDb) > std::abs (grMax))
                grMax = cs.reductionDb;
            if (clipOn)
                clipMax = std::max (clipMax, ks.clipMeter);
        }
    }
    else
    {
        // With power off the buffer passes through unchanged and the running state of every
        // channel state is reset, not only those of the buffer's channels.
        for (size_t i = 0; i < p.channelStates.size(); ++i)
            ChannelChain::resetRunningState (p.channelStates[i], p.clipStates[i]);
    }

    // The output meter is also measured across all channels, after processing.
    peak = buffer.getMagnitude (0, numSamples);
    p.outputLevelDb = Db::gainToDecibels (peak, -60.0f);
    p.outputClipped = peak >= 1.0f;
    p.gainReductionDb = std::abs (grMax);
    p.clipAmount = clipMax;
}

// Test signals: a function of (sample index, channel) at the given sample rate.
using Signal = std::function<float (int, int)>;

inline Signal sine (double rate, double hz, float amplitude)
{
    return [=] (int n, int ch) {
        // Each channel is shifted 0.7 rad in phase, so channels differ while sharing one
        // frequency.
        return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * n / rate + 0.7 * ch));
    };
}

inline Signal constant (float value)
{
    return [=] (int, int) { return value; };
}

// A drum-like pattern: decaying noise bursts every 250 ms over a low sine, different per channel.
inline Signal bursts (double rate, float amplitude)
{
    return [=] (int n, int ch) {
        // The period in samples, e.g. 12000 at 48 kHz; t restarts at zero each period, so each
        // burst decays from its own start.
        const auto period = static_cast<int> (rate * 0.25);
        const auto t = static_cast<double> (n % period) / rate;
        const auto hash = static_cast<juce::uint32> (n) * 2654435761u + static_cast<juce::uint32> (ch) * 40503u;
        // hash >> 8 leaves 24 bits, 0 to 2^24 - 1; dividing by 2^23 and subtracting 1 maps them
        // onto [-1, 1).
        const auto noise = static_cast<double> (hash >> 8) / 8388608.0 - 1.0;
        // The burst envelope exp(-30 t) falls to about 0.05 after 0.1 s, over a steady 55 Hz sine
        // at 0.3 times the amplitude.
        return amplitude * static_cast<float> (std::exp (-t * 30.0) * noise + 0.3 * std::sin (juce::MathConstants<double>::twoPi * 55.0 * n / rate));
    };
}

// firstSample offsets the signal's sample index, so consecutive blocks filled with advancing
// offsets form one continuous signal.
inline void fill (juce::AudioBuffer<float>& buffer, const Signal& signal, int firstSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, signal (firstSample + i, ch));
}
} // namespace SignalChainReference
