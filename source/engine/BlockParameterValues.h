#pragma once

#include "ParameterDefaults.h"
#include "RatioTable.h"

// The parameter values the audio thread runs a block on, in the parameters' own units (the raw
// values' units). Each block takes every raw value that is finite and keeps the one it ran on
// before for a raw value caught NaN or infinite, so such a value holds the sound where it was
// instead of jumping to the default. Until a block has run, each holds the parameter's default.
// They are settings, not running state, so a new preparation keeps them.
struct BlockParameterValues
{
    float inputDriveDb = ParameterDefaults::inputDriveDb;
    float ratioIndex = static_cast<float> (RatioTable::defaultIndex);
    float attackMs = ParameterDefaults::attackMs;
    float releaseMs = ParameterDefaults::releaseMs;
    float outputDb = ParameterDefaults::outputDb;
    float clipDriveDb = ParameterDefaults::clipDriveDb;
    float colourPercent = ParameterDefaults::colourPercent;
    float scCutoffHz = ParameterDefaults::scCutoffHz;
    float scBoostCutDb = ParameterDefaults::scBoostCutDb;
    float scFrequencyHz = ParameterDefaults::scFrequencyHz;
    float scBandwidthOct = ParameterDefaults::scBandwidthOct;
    bool clipStageOn = ParameterDefaults::clipStageOn;
    bool softKnee = ParameterDefaults::softKnee;
    bool power = ParameterDefaults::power;
    bool limit = ParameterDefaults::limit;
};
