/*
 * Runs the compressor chain over one channel or a pair, in pieces of chunkFrames frames. Each
 * piece is interleaved for the Detector's feedback loop, then split into each channel's Shaper for
 * colour, DC blocker, output gain with clip and clip meter, and copied back in place. The detector
 * and shapers keep running values in locals across pieces, and their finish calls write them back.
 * Only then is each channel's state checked and reset if it went non-finite.
 */
#include "ChannelChain.h"

#include "ChainDetector.h"
#include "ChainShaper.h"

#include <algorithm>
#include <optional>

namespace ChannelChain
{
namespace
{
using namespace detail;

// The whole chain for one channel (state1 null) or two.
void runChain (ChannelState& state0, ClipState& clip0, bool clipOn0, float* samples0,
               ChannelState* state1, ClipState* clip1, bool clipOn1, float* samples1, int numSamples) noexcept
{
    Detector detector (state0, state1);
    Shaper shaper0 (state0, clip0, clipOn0);
    std::optional<Shaper> shaper1;
    if (state1 != nullptr)
        shaper1.emplace (*state1, *clip1, clipOn1);

    alignas (16) float x[2 * chunkFrames + 4];
    alignas (16) float y[2 * chunkFrames + 4];
    float* samples[] = { samples0, samples1 };
    Shaper* shapers[] = { &shaper0, shaper1 ? &*shaper1 : nullptr };

    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const auto n = std::min (chunkFrames, numSamples - start);
        // Rounds the interleaved length up to whole registers: n = 5 gives 10 floats, padded to
        // 12, so the detector's four-wide loads read zeros past the last frame.
        const auto padded = (2 * n + 3) & ~3;

        // Interleave the pair, a silent second lane for one channel, zeros up to a whole register.
        for (int j = 0; j < n; ++j)
        {
            x[2 * j] = samples0[start + j];
            x[2 * j + 1] = samples1 != nullptr ? samples1[start + j] : 0.0f;
        }
        std::fill (x + 2 * n, x + padded, 0.0f);

        detector.run (x, y, n);

        Shaper* colouring[2] {};
        Shaper* clipping[2] {};

        for (size_t c = 0; c < 2; ++c)
            if (auto* s = shapers[c])
            {
                for (int j = 0; j < n; ++j)
                    s->piece[j] = y[2 * j + static_cast<int> (c)];
                // Zeros the shaper's piece up to its next register (n = 5 clears piece[5..7]), so
                // the four-wide stages see no stale samples.
                std::fill (s->piece + n, s->piece + ((n + 3) & ~3), 0.0f);

                if (s->colourOn)
                {
                    s->colour (n);
                    colouring[c] = s;
                }

                if (s->clipOn)
                    clipping[c] = s;
            }

        // Must come after colour, which fills the buffer the DC blocker reads, and before
        // gainAndClip, which reads the piece it writes. Without colour, piece keeps the detector's
        // output.
        sideBySide<Shaper::DcBlocker> (colouring[0], colouring[1], n);

        for (auto* s : shapers)
            if (s != nullptr)
                s->gainAndClip (n);

        // Only clipping shapers join, since gainAndClip writes the meter's input only when the
        // clip stage is on.
        sideBySide<Shaper::ClipMeter> (clipping[0], clipping[1], n);

        for (size_t c = 0; c < 2; ++c)
            if (auto* s = shapers[c])
                std::copy (s->piece, s->piece + n, samples[c] + start);
    }

    // Hands the detector filters' state back after the last piece and gives each lane's non-finite
    // flag.
    const auto filterNonFinite = detector.finish();

    for (size_t c = 0; c < 2; ++c)
        if (auto* s = shapers[c])
        {
            s->finish();
            // Comes after the shaper's finish, so the check sees the written-back values.
            recoverIfNonFinite (s->cs, s->ks, filterNonFinite[c]);
        }
}
} // namespace

float softClip (float v) noexcept
{
    return _mm_cvtss_f32 (detail::softClip (_mm_set_ss (v)));
}

void process (ChannelState& cs, ClipState& ks, bool clipOn, float* samples, int numSamples) noexcept
{
    runChain (cs, ks, clipOn, samples, nullptr, nullptr, false, nullptr, numSamples);
}

void processPair (ChannelState& cs0, ClipState& ks0, bool clipOn0, float* samples0,
                  ChannelState& cs1, ClipState& ks1, bool clipOn1, float* samples1, int numSamples) noexcept
{
    runChain (cs0, ks0, clipOn0, samples0, &cs1, &ks1, clipOn1, samples1, numSamples);
}

void resetRunningState (ChannelState& cs, ClipState& ks) noexcept
{
    // Sets each of the six running values to 0 through a fold over the tuple's references.
    std::apply ([] (auto&... value) { ((value = 0.0f), ...); }, runningValues (cs, ks));
    cs.sideChainEq.highPass.reset();
    cs.sideChainEq.peak.reset();
}

bool runningStateIsFinite (const ChannelState& cs, const ClipState& ks) noexcept
{
    return std::apply ([] (const auto&... value) { return (std::isfinite (value) && ...); }, runningValues (cs, ks));
}

bool recoverIfNonFinite (ChannelState& cs, ClipState& ks, bool detectorFilterNonFinite) noexcept
{
    if (runningStateIsFinite (cs, ks) && ! detectorFilterNonFinite)
        return false;

    resetRunningState (cs, ks);
    return true;
}
} // namespace ChannelChain
