#pragma once

#include "RenderJob.h"

// Renders a job through the in-process processor by running vorlak_inprocess_render, which links
// the plug-in's shared code; the job's audio goes there and back through temporary files. Blocks
// until the renderer exits. Returns false with the renderer's message on any failure.
bool renderInProcess (const RenderJob& job, juce::AudioBuffer<float>& output, juce::String& error);
