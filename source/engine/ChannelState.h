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
    // High ratios put a floor under the attack time.
    void updateBallistics() noexcept;

    static float attackFloorMs (float ratio) noexcept;
};
