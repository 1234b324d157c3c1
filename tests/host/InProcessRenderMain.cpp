// vorlak_inprocess_render: renders a job through the in-process processor (the plug-in's shared
// code, no VST3 wrapper) and writes the result, so the host test can compare the hosted bundle
// with it. The host test program cannot link the shared code itself: JUCE's VST3 client and VST3
// hosting do not fit in one binary.
//
// Usage: vorlak_inprocess_render <input.raw> <output.raw> <sampleRate> <blockSize> [index=value ...]
// (raw audio as in RenderJob.h; index = host parameter index, value = normalised value).
// Exit code 0 on success; otherwise the reason goes to stderr.

#include "RenderJob.h"
#include "RenderJobArguments.h"
#include "engine/TamskAudioProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceContext;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderJob job;
    juce::File inputFile, outputFile;
    juce::String error;

    if (! parseRenderJobArguments (args, job, inputFile, outputFile, error))
    {
        std::cerr << error << "\n";
        return 2;
    }

    if (! readRawAudio (inputFile, job.input))
    {
        std::cerr << "cannot read raw audio from " << inputFile.getFullPathName() << "\n";
        return 1;
    }

    juce::AudioBuffer<float> output;
    {
        TamskAudioProcessor processor;

        if (! renderJob (processor, job, output, error))
        {
            std::cerr << error << "\n";
            return 1;
        }
    }

    if (! writeRawAudio (outputFile, output))
    {
        std::cerr << "cannot write " << outputFile.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
