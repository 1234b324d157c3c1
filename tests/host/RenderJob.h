#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

// One offline render: input audio, sample rate, block size and parameter values. Compiled into both
// the host test program (for the hosted bundle) and vorlak_inprocess_render (for the in-process
// processor), so both sides set parameters and feed blocks in exactly the same way.
struct RenderJob
{
    double sampleRate = 48000.0;
    int blockSize = 512;

    // Host parameter index (the order a host lists them) and normalised value 0 to 1.
    std::vector<std::pair<int, float>> parameters;

    // One channel (mono in, mono out) or two (stereo in, stereo out).
    juce::AudioBuffer<float> input;
};

// Sets the parameters, picks the bus layout for the input's channel count, prepares, processes the
// input block by block (the last block may be short) and releases. Returns false with a message when
// the processor refuses the layout or a parameter index does not exist.
bool renderJob (juce::AudioProcessor& processor, const RenderJob& job, juce::AudioBuffer<float>& output, juce::String& error);

// Planar float audio in a file: channel count and sample count as little-endian 32-bit integers,
// then each channel's samples as little-endian 32-bit floats.
bool writeRawAudio (const juce::File& file, const juce::AudioBuffer<float>& audio);
bool readRawAudio (const juce::File& file, juce::AudioBuffer<float>& audio);

// A deterministic test signal that makes the compressor work: a tone whose level steps between
// -30 dBFS and -3 dBFS every 100 ms; the right channel is a fifth above the left.
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate);
