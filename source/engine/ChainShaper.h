#pragma once

#include "ChainLanes.h"
#include "ChannelState.h"
#include "ClipState.h"
#include "ColourCurve.h"

#include <cmath>

namespace ChannelChain::detail
{
// Colour, output gain and the clip or limit stage of one channel, over a piece of its samples
// held in piece (whole registers, so the last one may run past the piece's end). The stages'
// arithmetic runs four samples at a time; the DC blocker and the clip meter are recurrences,
// which the caller runs for both channels side by side.
class Shaper
{
public:
    Shaper (ChannelState& c, ClipState& k, bool clipStageOn) noexcept
        : cs (c), ks (k), curve (c.colourAmount),
          colourOn (c.colourAmount > 0.0001f), clipOn (clipStageOn), limitOn (k.limitOn),
          dcPrevIn (c.dcPrevIn), dcPrevOut (c.dcPrevOut), previousSample (k.previousSample), clipMeter (k.clipMeter)
    {
    }

    // The colour curve, into the DC blocker's input.
    void colour (int n) noexcept
    {
        const auto square = splat (curve.square), cube = splat (curve.cube);
        const auto lowest = splat (curve.lowest), highest = splat (curve.highest);

        for (int i = 0; i < n; i += 4)
        {
            const auto v = clamp (_mm_load_ps (piece + i), lowest, highest);
            const auto v2 = _mm_mul_ps (v, v);
            _mm_store_ps (coloured + i, _mm_sub_ps (_mm_add_ps (v, _mm_mul_ps (square, v2)), _mm_mul_ps (cube, _mm_mul_ps (v2, v))));
        }
    }

    // One step of the one-pole DC blocker for the offset the curve's square adds.
    void dcBlock (int j) noexcept
    {
        const auto s = coloured[j];
        const auto out = cs.dcCoeff * dcPrevOut + (s - dcPrevIn);
        dcPrevIn = s;
        dcPrevOut = out;
        piece[j] = out;
    }

    // Output gain, then the clip or limit stage, leaving the clip meter's input for clipMeterStep.
    void gainAndClip (int n) noexcept
    {
        const auto outputGain = splat (cs.outputGain);

        if (! clipOn)
        {
            for (int i = 0; i < n; i += 4)
                _mm_store_ps (piece + i, _mm_mul_ps (_mm_load_ps (piece + i), outputGain));
            return;
        }

        const auto clipGain = splat (ks.clipGain), ceiling = splat (ks.ceiling);
        auto previous = splat (previousSample);
        auto interSampleOver = zero();

        for (int i = 0; i < n; i += 4)
        {
            const auto v = _mm_mul_ps (_mm_mul_ps (_mm_load_ps (piece + i), outputGain), clipGain);
            const auto h = limitOn ? clamp (v, _mm_sub_ps (zero(), ceiling), ceiling) : softClip (v);
            _mm_store_ps (driven + i, h);

            if (limitOn)
            {
                // The limiter scales a sample down when it and the one before it average above the
                // ceiling. With both clamped to it that cannot happen, so the scaling is left to a
                // plain pass that only runs if it does.
                const auto before = _mm_or_ps (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (h), 4)),
                                               _mm_and_ps (previous, _mm_castsi128_ps (_mm_setr_epi32 (-1, 0, 0, 0))));
                const auto m = _mm_max_ps (abs (_mm_mul_ps (_mm_add_ps (h, before), splat (0.5f))), abs (h));
                interSampleOver = _mm_or_ps (interSampleOver, _mm_cmpgt_ps (m, ceiling));
                previous = _mm_shuffle_ps (h, h, _MM_SHUFFLE (3, 3, 3, 3));
            }
        }

        if (limitOn && _mm_movemask_ps (interSampleOver) != 0)
            limitSampleBySample (n);

        for (int i = 0; i < n; i += 4)
        {
            const auto yi = _mm_mul_ps (_mm_load_ps (piece + i), outputGain);
            const auto h = _mm_div_ps (_mm_load_ps (driven + i), clipGain);
            const auto t = clamp (_mm_mul_ps (_mm_sub_ps (abs (yi), abs (h)), splat (2.5f)), zero(), splat (1.0f));
            _mm_store_ps (meterInput + i, t);
            _mm_store_ps (piece + i, h);
        }

        previousSample = driven[n - 1];
    }

    // One step of the clip meter: it jumps up at once and decays by 0.5 % per sample.
    void clipMeterStep (int j) noexcept
    {
        const auto t = meterInput[j];
        clipMeter = t > clipMeter ? t : clipMeter * 0.995f;
    }

    // Writes the running values back.
    void finish() noexcept
    {
        cs.dcPrevIn = dcPrevIn;
        cs.dcPrevOut = dcPrevOut;
        ks.previousSample = previousSample;
        ks.clipMeter = clipMeter;
    }

    ChannelState& cs;
    ClipState& ks;
    const ColourCurve curve;
    const bool colourOn, clipOn, limitOn;

    // A piece of the channel's samples and room for its last partly filled register.
    alignas (16) float piece[chunkFrames + 4];

private:
    float dcPrevIn, dcPrevOut, previousSample, clipMeter;

    alignas (16) float coloured[chunkFrames + 4];
    alignas (16) float driven[chunkFrames + 4];
    alignas (16) float meterInput[chunkFrames + 4];

    // The limiter's rule as written, for a piece where the scaling does happen.
    void limitSampleBySample (int n) noexcept
    {
        auto previous = previousSample;

        for (int j = 0; j < n; ++j)
        {
            auto h = driven[j];
            const auto m = std::max (std::abs ((h + previous) * 0.5f), std::abs (h));
            if (m > ks.ceiling)
                h *= ks.ceiling / m;
            driven[j] = h;
            previous = h;
        }
    }
};

// Runs a recurrence's step for one or both shapers, side by side so that their latencies overlap.
template <typename Step>
inline void sideBySide (Shaper* a, Shaper* b, int n, Step&& step) noexcept
{
    if (a != nullptr && b != nullptr)
    {
        for (int j = 0; j < n; ++j)
        {
            step (*a, j);
            step (*b, j);
        }
    }
    else if (auto* s = a != nullptr ? a : b)
    {
        for (int j = 0; j < n; ++j)
            step (*s, j);
    }
}
} // namespace ChannelChain::detail
