#pragma once

// Each float and switch parameter's default, in its own units: the layout builds the parameters
// with these, and code that needs a default without a parameter at hand reads it here. The ratio's
// default is RatioTable::defaultIndex.
namespace ParameterDefaults
{
inline constexpr float inputDriveDb = -2.29f;
inline constexpr float attackMs = 5.618f;
inline constexpr float releaseMs = 254.0f;
inline constexpr float outputDb = 6.21f;
inline constexpr float colourPercent = 0.0f;
inline constexpr float clipDriveDb = 0.0f;
inline constexpr bool clipStageOn = false;
inline constexpr bool softKnee = false;
inline constexpr float scCutoffHz = 20.0f;
inline constexpr float scBoostCutDb = 0.0f;
inline constexpr float scFrequencyHz = 650.0f;
inline constexpr float scBandwidthOct = 1.8f;
inline constexpr bool power = true;
inline constexpr bool limit = false;
} // namespace ParameterDefaults
