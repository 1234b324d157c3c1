#pragma once

#include <cmath>

// Reading a parameter's raw value (the atomic the parameter state keeps in the parameter's own
// units) where NaN or infinity must not get through. The parameters keep a non-finite value out of
// the raw values, but changes crossing on two threads can let one in for an instant, and the audio
// thread and the displays read the raw values lock-free; the parameter's default stands in for it.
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
