#pragma once

#include "ChannelState.h"
#include "ClipState.h"

// The per-sample part of the compressor: detector, knee, reduction smoothing, colour, output gain
// and the clip or limit stage, run in place over one or two channels' samples (audio thread).
// The caller copies the block's parameter values into the records and rebuilds dirty side-chain
// designs first.
//
// Each channel's detector reads that channel's previous output, so one sample depends on the
// one before; running two channels side by side lets their independent chains overlap in the
// processor. The dB conversions use log2 and exp2 (cheaper than log10 and pow, same results to
// within a few units in the last place) and tanh is computed from exp.
namespace ChannelChain
{
// One channel's samples, in place. A channel whose running state has become NaN or infinite is
// reset afterwards (see recoverIfNonFinite).
void process (ChannelState& state, ClipState& clip, bool clipOn, float* samples, int numSamples) noexcept;

// Two channels of the same block, in place; the same result as two calls of process.
void processPair (ChannelState& state0, ClipState& clip0, bool clipOn0, float* samples0,
                  ChannelState& state1, ClipState& clip1, bool clipOn1, float* samples1, int numSamples) noexcept;

// Zeroes what the chain carries from sample to sample: reduction, detector sample, DC blocker,
// both detector filters, clip meter and the clip stage's previous sample.
void resetRunningState (ChannelState& state, ClipState& clip) noexcept;

// A NaN or infinity that reached the running state would stay in the feedback loop, the filters
// or the DC blocker for ever. Resets such a channel and returns true; a healthy one is untouched.
// detectorFilterNonFinite: a side-chain filter produced a non-finite value during the block.
bool recoverIfNonFinite (ChannelState& state, ClipState& clip, bool detectorFilterNonFinite) noexcept;

// tanh for the soft clip, within 1.2e-7 of the exact value, odd, and never beyond +-1.
float softClip (float v) noexcept;
} // namespace ChannelChain
