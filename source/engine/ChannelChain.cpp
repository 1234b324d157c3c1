#include "ChannelChain.h"

namespace ChannelChain
{
namespace
{
constexpr float dbPerOctave = 6.0205999f;        // 20 log10 (2): 20 log10 (x) = dbPerOctave log2 (x)
constexpr float octavesPerDb = 0.16609640f;      // log2 (10) / 20: 10^(dB / 20) = 2^(dB octavesPerDb)

// One channel's running state and block settings, held in locals for the sample loop.
struct Lane
{
    ChannelState* cs;
    ClipState* ks;
    float* samples;

    float inputGain, outputGain, thresholdDb, kneeWidthDb, halfKnee, kneeScale, ratioMinusOne;
    float attackCoeff, releaseCoeff, reductionDb, feedbackSample;
    float colourAmount, square, cube, dcCoeff, dcPrevIn, dcPrevOut;
    float clipGain, ceiling, previousSample, clipMeter;
    float detectorCheck; // becomes NaN once a filtered detector value is NaN or infinite
    bool highPass, peak, colourOn, clipOn, limitOn;

    Lane (ChannelState& c, ClipState& k, bool clipStageOn, float* data) noexcept
        : cs (&c), ks (&k), samples (data),
          inputGain (c.inputGain), outputGain (c.outputGain), thresholdDb (c.thresholdDb), kneeWidthDb (c.kneeWidthDb),
          halfKnee (c.kneeWidthDb * 0.5f), kneeScale (c.kneeWidthDb > 0.0f ? 1.0f / c.kneeWidthDb : 0.0f),
          ratioMinusOne (c.ratio - 1.0f), attackCoeff (c.attackCoeff), releaseCoeff (c.releaseCoeff),
          reductionDb (c.reductionDb), feedbackSample (c.feedbackSample),
          colourAmount (c.colourAmount), square (0.15f * c.colourAmount), cube (0.08f * c.colourAmount),
          dcCoeff (c.dcCoeff), dcPrevIn (c.dcPrevIn), dcPrevOut (c.dcPrevOut),
          clipGain (k.clipGain), ceiling (k.ceiling), previousSample (k.previousSample), clipMeter (k.clipMeter),
          detectorCheck (0.0f),
          highPass (! c.sideChainEq.highPassBypassed), peak (! c.sideChainEq.peakFlat),
          colourOn (c.colourAmount > 0.0001f), clipOn (clipStageOn), limitOn (k.limitOn)
    {
    }

    // The feedback part: detector, knee, smoothing and gain. Leaves the gain-reduced sample in
    // place for shape(); nothing after this point feeds back into the detector.
    void compress (int j) noexcept
    {
        const auto a = inputGain * samples[j];

        // Detector: the previous output through the side-chain equaliser.
        auto d = feedbackSample;
        if (highPass)
            d = cs->sideChainEq.highPass.processSample (d);
        if (peak)
            d = cs->sideChainEq.peak.processSample (d);
        detectorCheck += d * 0.0f;

        const auto level = std::max (dbPerOctave * std::log2 (std::abs (d) + 1.0e-8f), -100.0f);
        const auto over = level - thresholdDb;

        // Both knee rules are computed and one is selected: a branch here would be mispredicted
        // about as often as the signal crosses the knee.
        const auto x = (over + halfKnee) * kneeScale;
        const auto inKnee = kneeWidthDb > 0.0f && over > -halfKnee && over < halfKnee;
        const auto aboveKnee = over > 0.0f ? ratioMinusOne * over : 0.0f;
        const auto target = inKnee ? ratioMinusOne * (x * x) * halfKnee : aboveKnee;

        const auto coeff = std::abs (target) > std::abs (reductionDb) ? attackCoeff : releaseCoeff;
        reductionDb = (reductionDb - target) * coeff + target;

        const auto g = reductionDb < 100.0f ? std::exp2 (-reductionDb * octavesPerDb) : 0.0f;
        const auto y = g * a;
        feedbackSample = y;
        samples[j] = y;
    }

    // Colour, output gain and the clip or limit stage for a sample that compress() has done.
    void shape (int j) noexcept
    {
        auto y = samples[j];

        // Colour: a gentle polynomial, then a one-pole DC blocker for the offset its square adds.
        if (colourOn)
        {
            const auto s = y + square * (y * y) - cube * (y * y * y);
            const auto out = dcCoeff * dcPrevOut + (s - dcPrevIn);
            dcPrevIn = s;
            dcPrevOut = out;
            y = out;
        }

        y *= outputGain;

        if (clipOn)
        {
            const auto v = y * clipGain;
            float h;

            if (limitOn)
            {
                h = juce::jlimit (-ceiling, ceiling, v);
                const auto m = std::max (std::abs ((h + previousSample) * 0.5f), std::abs (h));
                if (m > ceiling)
                    h *= ceiling / m;
            }
            else
            {
                h = softClip (v);
            }

            previousSample = h;
            h /= clipGain;

            const auto t = juce::jlimit (0.0f, 1.0f, (std::abs (y) - std::abs (h)) * 2.5f);
            clipMeter = t > clipMeter ? t : clipMeter * 0.995f;
            y = h;
        }

        samples[j] = y;
    }

    void finish() noexcept
    {
        cs->reductionDb = reductionDb;
        cs->feedbackSample = feedbackSample;
        cs->dcPrevIn = dcPrevIn;
        cs->dcPrevOut = dcPrevOut;
        ks->previousSample = previousSample;
        ks->clipMeter = clipMeter;
        recoverIfNonFinite (*cs, *ks, (highPass || peak) && ! std::isfinite (detectorCheck));
    }
};
} // namespace

float softClip (float v) noexcept
{
    // tanh |v| = 1 - 2 / (e^2|v| + 1): no cancellation problem for the absolute error, and
    // e^2|v| overflowing to infinity gives exactly 1.
    const auto e = std::exp (2.0f * std::abs (v));
    return std::copysign (1.0f - 2.0f / (e + 1.0f), v);
}

// flatten: the detector filters' per-sample calls are inlined into the loop (they are on the
// feedback path, where every cycle of latency counts).
[[gnu::flatten]] void process (ChannelState& cs, ClipState& ks, bool clipOn, float* samples, int numSamples) noexcept
{
    Lane lane (cs, ks, clipOn, samples);

    for (int j = 0; j < numSamples; ++j)
        lane.compress (j);

    for (int j = 0; j < numSamples; ++j)
        lane.shape (j);

    lane.finish();
}

[[gnu::flatten]] void processPair (ChannelState& cs0, ClipState& ks0, bool clipOn0, float* samples0,
                  ChannelState& cs1, ClipState& ks1, bool clipOn1, float* samples1, int numSamples) noexcept
{
    Lane left (cs0, ks0, clipOn0, samples0);
    Lane right (cs1, ks1, clipOn1, samples1);

    // The feedback loops first, with nothing else to wait for, then the stages after them.
    for (int j = 0; j < numSamples; ++j)
    {
        left.compress (j);
        right.compress (j);
    }

    for (int j = 0; j < numSamples; ++j)
    {
        left.shape (j);
        right.shape (j);
    }

    left.finish();
    right.finish();
}

void resetRunningState (ChannelState& cs, ClipState& ks) noexcept
{
    cs.reductionDb = 0.0f;
    cs.feedbackSample = 0.0f;
    cs.dcPrevIn = 0.0f;
    cs.dcPrevOut = 0.0f;
    cs.sideChainEq.highPass.reset();
    cs.sideChainEq.peak.reset();
    ks.clipMeter = 0.0f;
    ks.previousSample = 0.0f;
}

bool recoverIfNonFinite (ChannelState& cs, ClipState& ks, bool detectorFilterNonFinite) noexcept
{
    const auto finite = std::isfinite (cs.reductionDb) && std::isfinite (cs.feedbackSample)
                     && std::isfinite (cs.dcPrevIn) && std::isfinite (cs.dcPrevOut)
                     && std::isfinite (ks.previousSample) && std::isfinite (ks.clipMeter);

    if (finite && ! detectorFilterNonFinite)
        return false;

    resetRunningState (cs, ks);
    return true;
}
} // namespace ChannelChain
