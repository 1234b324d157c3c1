#pragma once

#include <array>
#include <cmath>

// The ratio switch: nine positions, the last one ("VORLAK") all but a limiter.
namespace RatioTable
{
inline constexpr std::array<float, 9> values { 1.1f, 2.1f, 3.1f, 4.1f, 6.1f, 8.1f, 10.1f, 20.1f, 500.0f };

inline constexpr const char* choiceNames[] { "1.1:1", "2.1:1", "3.1:1", "4.1:1", "6.1:1",
                                             "8.1:1", "10.1:1", "20.1:1", "VORLAK" };

inline constexpr int defaultIndex = 4;

// Index of the ratio choice for the raw parameter value: rounded half away from zero, clamped.
inline int indexForRawValue (float rawValue) noexcept
{
    const auto rounded = std::round (rawValue);
    if (! (rounded >= 0.0f))
        return 0;
    if (rounded >= 8.0f)
        return 8;
    return static_cast<int> (rounded);
}

inline float ratioForRawValue (float rawValue) noexcept
{
    return values[static_cast<size_t> (indexForRawValue (rawValue))];
}
} // namespace RatioTable
