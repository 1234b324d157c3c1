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
        const auto shape = curve.lanes();

        for (int i = 0; i < n; i += 4)
            _mm_store_ps (coloured + i, shape (_mm_load_ps (piece + i)));
    }

    // Output gain, then the clip or limit stage, leaving the clip meter's input for ClipMeter.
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

    // Writes the running values back.
    void finish() noexcept
    {
        cs.dcPrevIn = dcPrevIn;
        cs.dcPrevOut = dcPrevOut;
        ks.previousSample = previousSample;
        ks.clipMeter = clipMeter;
    }

    // The one-pole DC blocker for the offset the curve's square adds, from the coloured samples
    // into piece. Its state is held in locals while it runs: as members, each step would store
    // and reload them (piece could alias them), adding a store-to-load delay to the recurrence.
    struct DcBlocker
    {
        explicit DcBlocker (Shaper& sh) noexcept
            : s (sh), coeff (sh.cs.dcCoeff), prevIn (sh.dcPrevIn), prevOut (sh.dcPrevOut) {}

        void step (int j) noexcept
        {
            const auto in = s.coloured[j];
            prevOut = coeff * prevOut + (in - prevIn);
            prevIn = in;
            s.piece[j] = prevOut;
        }

        void finish() noexcept
        {
            s.dcPrevIn = prevIn;
            s.dcPrevOut = prevOut;
        }

        Shaper& s;
        const float coeff;
        float prevIn, prevOut;
    };

    // The clip meter, from the inputs gainAndClip left: it jumps up at once and decays by 0.5 %
    // per sample. Held in a local like the DC blocker's state.
    struct ClipMeter
    {
        explicit ClipMeter (Shaper& sh) noexcept : s (sh), meter (sh.clipMeter) {}

        void step (int j) noexcept
        {
            const auto t = s.meterInput[j];
            meter = t > meter ? t : meter * 0.995f;
        }

        void finish() noexcept { s.clipMeter = meter; }

        Shaper& s;
        float meter;
    };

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

// Runs a recurrence (DcBlocker or ClipMeter) over n samples of one or both shapers, side by side
// so that their latencies overlap.
template <typename Recurrence>
inline void sideBySide (Shaper* a, Shaper* b, int n) noexcept
{
    if (a != nullptr && b != nullptr)
    {
        Recurrence ra (*a), rb (*b);
        for (int j = 0; j < n; ++j)
        {
            ra.step (j);
            rb.step (j);
        }
        ra.finish();
        rb.finish();
    }
    else if (auto* s = a != nullptr ? a : b)
    {
        Recurrence r (*s);
        for (int j = 0; j < n; ++j)
            r.step (j);
        r.finish();
    }
}

} // namespace ChannelChain::detail
