#pragma once

#include "SideChainEq.h"

// Everything one channel's compressor carries from one sample and block to the next.
struct ChannelState
{
    double sampleRate = 44100.0;
    float colourAmount = 0.0f; // 0..1
    float dcCoeff = 0.995f;    // colour stage DC blocker pole
    float dcPrevIn = 0.0f;
    float dcPrevOut = 0.0f;
    float thresholdDb = -24.0f;
    float kneeWidthDb = 6.0f;
    float ratio = 2.0f;
    float attackMs = 5.0f;
    float releaseMs = 100.0f;
    float attackCoeff = 0.0f;  // smoothing while the reduction grows
    float releaseCoeff = 0.0f; // smoothing while the reduction falls
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float reductionDb = 0.0f;    // smoothed gain reduction, never negative
    float feedbackSample = 0.0f; // previous gain-reduced sample: the detector's input
    SideChainEq sideChainEq;

    // Recomputes attackCoeff and releaseCoeff from ratio, attackMs, releaseMs and sampleRate.
    // High ratios put a floor under the attack time, and at low sample rates under its length in
    // samples too.
    void updateBallistics() noexcept;

    static float attackFloorMs (float ratio) noexcept;

    // The smallest attack coefficient the feedback loop can follow at this ratio. The detector
    // hears the output it has just reduced, so a step that takes the reduction a part f of the way
    // to its target multiplies its distance from where it settles by 1 - f R: from f = 2/R on,
    // each step lands as far past that point as it started short of it, or further, and the
    // reduction never settles. At 1.75/R the distance still shrinks by a quarter a step, and block
    // sizes agree within 2.4e-6 of full scale (6e-6 just short of 2/R). The floor in milliseconds
    // keeps every setting within 1.75/R at 32 kHz and above, so there this one never acts.
    static float attackCoeffFloor (float ratio) noexcept;
};
