#pragma once

#include "engine/ParameterDefaults.h"
#include "engine/RawParameterValue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <optional>

// What the meters share: the pace of their polls, the power test, how far they dim with the power
// off, and the one step their timers run.
namespace MeterPoll
{
// The displays read the processor's readings about 30 times a second.
inline constexpr int intervalMs = 33;

// The alpha left to a meter's lit parts and labels while the power is off.
inline constexpr float dimmedAlpha = 0.18f;

// The power parameter's raw value; on above one half. A NaN or an infinity counts as the default,
// as it does for the processor's block.
inline bool isPowerOn (const std::atomic<float>& powerValue) noexcept
{
    return RawParameterValue::isOn (powerValue.load(), ParameterDefaults::power);
}

// A meter's range, and the share of the distance to the reading its shown value covers in one
// poll when rising and when falling; 1 follows the reading at once. Within `settle` of the reading
// the shown value lands on it: a display that repaints on any move then comes to rest instead of
// creeping towards the reading through ever smaller floats.
struct Ballistics
{
    float minimum;
    float maximum;
    float rise;
    float fall;
    float settle = 0.0f;

    // NaN-safe: a NaN reading compares false and falls through to the top of the range.
    float clamp (float reading) const noexcept { return reading < minimum ? minimum : std::min (maximum, reading); }

    float step (float shown, float target) const noexcept
    {
        const auto k = target > shown ? rise : fall;
        const auto next = k >= 1.0f ? target : shown + k * (target - shown);
        return std::abs (target - next) < settle ? target : next;
    }
};

// The step every meter's timer runs, in this order: read the power switch, read the reading
// (readingFor (powerOn)), clamp it into the range, move the shown value towards it, then describe
// what the meter would now draw (lookNow()) and, when that differs from what was last painted,
// ask for a repaint of what changed (repaintChange (lastPainted, now); lastPainted is empty before
// the first repaint). Returns true when it asked for a repaint.
template <typename Look, typename ReadingFor, typename LookNow, typename RepaintChange>
bool poll (const std::atomic<float>& powerValue,
           bool& powerOn,
           float& shown,
           const Ballistics& ballistics,
           ReadingFor&& readingFor,
           LookNow&& lookNow,
           std::optional<Look>& painted,
           RepaintChange&& repaintChange)
{
    powerOn = isPowerOn (powerValue);
    shown = ballistics.step (shown, ballistics.clamp (readingFor (powerOn)));

    const Look look = lookNow();

    if (painted.has_value() && *painted == look)
        return false;

    repaintChange (painted, look);
    painted = look;
    return true;
}
} // namespace MeterPoll
