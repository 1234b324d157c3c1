#pragma once

#include <cmath>

// One channel's clip and limit stage.
struct ClipState
{
    float clipGain = 1.0f;                     // linear clip drive, set every block
    float clipMeter = 0.0f;                    // 0..1, jumps up at once and decays by 0.995 per sample
    bool limitOn = false;                      // the "limit" switch, copied every block
    float previousSample = 0.0f;               // previous output at driven level, before the drive is divided out
    float ceiling = std::pow (10.0f, -0.025f); // -0.5 dBFS
};
