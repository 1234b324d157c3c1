#pragma once

#include "ChannelState.h"
#include "ClipState.h"

// The per-sample part of the compressor: detector, knee, reduction smoothing, colour, output gain
// and the clip or limit stage, run in place over one channel's samples (audio thread).
// The caller copies the block's parameter values into the records and rebuilds dirty side-chain
// designs first.
namespace ChannelChain
{
// One channel's samples, in place. A channel whose running state has become NaN or infinite is
// reset afterwards (see recoverIfNonFinite).
void process (ChannelState& state, ClipState& clip, bool clipOn, float* samples, int numSamples) noexcept;

// Zeroes what the chain carries from sample to sample: reduction, detector sample, DC blocker,
// both detector filters, clip meter and the clip stage's previous sample.
void resetRunningState (ChannelState& state, ClipState& clip) noexcept;

// A NaN or infinity that reached the running state would stay in the feedback loop, the filters
// or the DC blocker for ever. Resets such a channel and returns true; a healthy one is untouched.
// detectorFilterNonFinite: a side-chain filter produced a non-finite value during the block.
bool recoverIfNonFinite (ChannelState& state, ClipState& clip, bool detectorFilterNonFinite) noexcept;
} // namespace ChannelChain
