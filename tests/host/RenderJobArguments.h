#pragma once

#include "RenderJob.h"

// The command line of vorlak_inprocess_render, built by the host test and parsed by the renderer:
// <input.raw> <output.raw> <sampleRate> <blockSize> [index=value ...]. Floats are written in their
// shortest exact form, so the renderer sees bit for bit the values the host test set.
juce::StringArray makeRenderJobArguments (const RenderJob& job, const juce::File& inputFile, const juce::File& outputFile);

// Fills everything but the input audio, which the caller reads from inputFile.
bool parseRenderJobArguments (const juce::StringArray& args, RenderJob& job, juce::File& inputFile, juce::File& outputFile, juce::String& error);
