/*
 * Turns the ratio and the attack and release times into one-pole smoothing coefficients, exp (-1 /
 * samples), with the attack held above the ratio's floors.
 */
#include "ChannelState.h"

float ChannelState::attackFloorMs (float ratioValue) noexcept
{
    // Ratio 20 gives 0.38 ms.
    return std::max ((ratioValue - 1.0f) * 0.02f, 0.0f);
}

float ChannelState::attackCoeffFloor (float ratioValue) noexcept
{
    return 1.0f - 1.75f / ratioValue;
}

void ChannelState::updateBallistics() noexcept
{
    const auto rate = static_cast<float> (sampleRate);

    auto a = std::max (attackFloorMs (ratio), attackMs);
    a = std::max (a, 0.01f);

    attackCoeff = std::max (std::exp (-1.0f / (a * 0.001f * rate)), attackCoeffFloor (ratio));
    releaseCoeff = std::exp (-1.0f / (std::max (releaseMs, 1.0f) * 0.001f * rate));
}
