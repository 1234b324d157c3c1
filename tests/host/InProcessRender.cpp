/*
 * Writes the job's input to a temporary raw file, runs the separate renderer executable with the
 * job as command-line arguments, waits for it, and reads its output file back. Any step that fails
 * returns false with a message. `juce::TemporaryFile` removes both files when the function
 * returns.
 */
#include "InProcessRender.h"

#include "RenderJobArguments.h"

bool renderInProcess (const RenderJob& job, juce::AudioBuffer<float>& output, juce::String& error)
{
    const juce::TemporaryFile inputFile (".raw");
    const juce::TemporaryFile outputFile (".raw");

    if (! writeRawAudio (inputFile.getFile(), job.input))
    {
        error = "cannot write " + inputFile.getFile().getFullPathName();
        return false;
    }

    auto args = makeRenderJobArguments (job, inputFile.getFile(), outputFile.getFile());
    // The executable's path must come first, since `ChildProcess::start` takes element 0 as the
    // program to run.
    args.insert (0, VORLAK_INPROCESS_RENDER);

    juce::ChildProcess renderer;

    if (! renderer.start (args))
    {
        error = "cannot start " + args[0];
        return false;
    }

    // Reads until the renderer closes its output, then reaps it; a crash leaves no output file.
    const auto messages = renderer.readAllProcessOutput();
    // Waits at most 60 s. A timeout or a nonzero exit code both count as failure, and the
    // renderer's printed messages go into `error`.
    const auto finished = renderer.waitForProcessToFinish (60000);
    const auto exitCode = renderer.getExitCode();

    if (! finished || exitCode != 0)
    {
        error = "vorlak_inprocess_render exited with " + juce::String (exitCode) + ": " + messages;
        return false;
    }

    if (! readRawAudio (outputFile.getFile(), output))
    {
        error = "cannot read the renderer's output " + outputFile.getFile().getFullPathName();
        return false;
    }

    return true;
}
