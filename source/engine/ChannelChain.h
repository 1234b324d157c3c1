#pragma once

#include "ChannelState.h"
#include "ClipState.h"

#include <tuple>

// The per-sample part of the compressor: detector, knee, reduction smoothing, colour, output gain
// and the clip or limit stage, run in place over one or two channels' samples (audio thread).
// The caller copies the block's parameter values into the records and rebuilds dirty side-chain
// designs first.
//
// Each channel's detector reads that channel's previous output, so one sample waits on the one
// before: that feedback loop is the chain's cost. The two channels of a pair share one SIMD
// register through it, log2 and exp2 are short polynomials (FastMath.h), and everything after the
// loop runs over the block, four samples at a time. Without side-chain filters the detector's
// input is g a, so its level is that of a minus the reduction: the logarithms are taken for the
// whole block ahead of the loop and the gains computed after it, and the loop itself only carries
// the reduction through the knee and the smoothing.
namespace ChannelChain
{
// One channel's samples, in place. A channel whose running state has become NaN or infinite is
// reset afterwards (see recoverIfNonFinite).
void process (ChannelState& state, ClipState& clip, bool clipOn, float* samples, int numSamples) noexcept;

// Two channels of the same block, in place; the same result as two calls of process when both
// channels use the side-chain filters alike (the processor's case).
void processPair (ChannelState& state0, ClipState& clip0, bool clipOn0, float* samples0,
                  ChannelState& state1, ClipState& clip1, bool clipOn1, float* samples1, int numSamples) noexcept;

// What the chain carries from sample to sample besides the two detector filters' own state, in
// one list: the reset, the finiteness check and the tests' copies all go through it.
// State and Clip are ChannelState and ClipState, const or not; the tuple refers to their fields.
template <typename State, typename Clip>
auto runningValues (State& state, Clip& clip) noexcept
{
    return std::tie (state.reductionDb, state.feedbackSample, state.dcPrevIn, state.dcPrevOut, clip.previousSample,
                     clip.clipMeter);
}

// Zeroes the running values and both detector filters.
void resetRunningState (ChannelState& state, ClipState& clip) noexcept;

// True when every running value is finite (the filters' state is checked as the chain runs).
bool runningStateIsFinite (const ChannelState& state, const ClipState& clip) noexcept;

// A NaN or infinity that reached the running state would stay in the feedback loop, the filters
// or the DC blocker for ever. Resets such a channel and returns true; a healthy one is untouched.
// detectorFilterNonFinite: a side-chain filter produced a non-finite value during the block.
bool recoverIfNonFinite (ChannelState& state, ClipState& clip, bool detectorFilterNonFinite) noexcept;

// tanh for the soft clip, as the chain runs it (in one lane). Its error is absolute, not relative
// (results below 0.5 are multiples of 2^-24): within 1.75e-7 of tanh, 1.71e-7 at worst near
// |v| = 0.0172. It is odd and never beyond +-1, and exactly +-1 from |v| = 9.011 on. Inputs
// smaller in magnitude than 8.940696e-8 come out as 0 (e^2|v| + 1 rounds to 2), and no others do.
// It is not monotonic: rounding can put an input's result below that of the float beneath it, by
// at most 1.8e-7 (the first time near |v| = 0.173). SoftClipTest checks all of this for every float
// up to 64 in magnitude; beyond, exp2's argument is held at its limit and every input gives +-1.
float softClip (float v) noexcept;
} // namespace ChannelChain
