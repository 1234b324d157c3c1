/*
 * Meters rest if no block has run yet or none ran within the idle timeout.
 */
#include "MeterReset.h"

namespace MeterReset
{
bool shouldReset (juce::uint32 nowMs, juce::uint32 lastProcessTimeMs) noexcept
{
    if (lastProcessTimeMs == 0)
        return true;

    const juce::uint32 elapsed = nowMs - lastProcessTimeMs;
    return elapsed > idleTimeoutMs;
}
} // namespace MeterReset
