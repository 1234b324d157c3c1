#pragma once

#include <juce_core/juce_core.h>

// The meters fall to rest when no block has come yet (last time 0) or none for more than this long.
namespace MeterReset
{
inline constexpr juce::uint32 idleTimeoutMs = 250;

// The elapsed time is taken modulo 2^32, so a wrap of the millisecond counter is harmless.
bool shouldReset (juce::uint32 nowMs, juce::uint32 lastProcessTimeMs) noexcept;
} // namespace MeterReset
