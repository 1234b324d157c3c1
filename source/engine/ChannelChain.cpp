#include "ChannelChain.h"

namespace ChannelChain
{
void process (ChannelState& cs, ClipState& ks, bool clipOn, float* samples, int numSamples) noexcept
{
    auto& eq = cs.sideChainEq;
    auto detectorCheck = 0.0f; // becomes NaN once a filtered detector value is NaN or infinite

    for (int j = 0; j < numSamples; ++j)
    {
        const auto a = cs.inputGain * samples[j];

        auto d = cs.feedbackSample;
        const auto filtered = ! eq.highPassBypassed || ! eq.peakFlat;

        if (! eq.highPassBypassed)
            d = eq.highPass.processSample (d);
        if (! eq.peakFlat)
            d = eq.peak.processSample (d);
        if (filtered)
            detectorCheck += d * 0.0f;

        const auto level = juce::Decibels::gainToDecibels (std::abs (d) + 1.0e-8f, -100.0f);
        const auto over = level - cs.thresholdDb;
        const auto k = cs.kneeWidthDb;
        const auto r = cs.ratio;

        float target = 0.0f;
        if (k > 0.0f && over > -k * 0.5f && over < k * 0.5f)
        {
            const auto x = (over + k * 0.5f) / k;
            target = (r - 1.0f) * (x * x) * (k * 0.5f);
        }
        else if (over > 0.0f)
        {
            target = (r - 1.0f) * over;
        }

        const auto coeff = std::abs (target) > std::abs (cs.reductionDb) ? cs.attackCoeff : cs.releaseCoeff;
        cs.reductionDb = (cs.reductionDb - target) * coeff + target;

        const auto g = juce::Decibels::decibelsToGain (-cs.reductionDb);
        auto y = g * a;
        cs.feedbackSample = y;

        const auto amount = cs.colourAmount;
        if (amount > 0.0001f)
        {
            const auto s = y + (0.15f * amount) * (y * y) - (0.08f * amount) * (y * y * y);
            const auto out = cs.dcCoeff * cs.dcPrevOut + (s - cs.dcPrevIn);
            cs.dcPrevIn = s;
            cs.dcPrevOut = out;
            y = out;
        }

        y *= cs.outputGain;

        if (clipOn)
        {
            const auto v = y * ks.clipGain;
            float h;

            if (ks.limitOn)
            {
                h = juce::jlimit (-ks.ceiling, ks.ceiling, v);
                const auto m = std::max (std::abs ((h + ks.previousSample) * 0.5f), std::abs (h));
                if (m > ks.ceiling)
                    h *= ks.ceiling / m;
            }
            else
            {
                h = std::tanh (v);
            }

            ks.previousSample = h;
            h /= ks.clipGain;

            const auto t = juce::jlimit (0.0f, 1.0f, (std::abs (y) - std::abs (h)) * 2.5f);
            if (t > ks.clipMeter)
                ks.clipMeter = t;
            else
                ks.clipMeter *= 0.995f;

            y = h;
        }

        samples[j] = y;
    }

    recoverIfNonFinite (cs, ks, ! std::isfinite (detectorCheck));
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
