#pragma once

#include <cmath>

// Reading a parameter's raw value (the atomic the parameter state keeps in the parameter's own
// units) where NaN or infinity must not get through. The parameters keep a non-finite value out of
// the raw values, but changes crossing on two threads can let one in, and the audio thread and the
// displays read the raw values lock-free; the reader's fallback stands in for it (the audio
// thread's is the value its last block ran on).
namespace RawParameterValue
{
inline float finiteOr (float raw, float fallback) noexcept
{
    return std::isfinite (raw) ? raw : fallback;
}

// A switch is on above one half.
inline bool isOn (float raw, bool fallback) noexcept
{
    return std::isfinite (raw) ? raw > 0.5f : fallback;
}
} // namespace RawParameterValue
