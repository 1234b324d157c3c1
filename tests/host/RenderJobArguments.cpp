/*
 * Turns a RenderJob and its two file paths into a list of command-line arguments, and parses that
 * list back. Numbers go through std::to_chars and std::from_chars, so they cross between the two
 * programs without rounding. makeRenderJobArguments writes the four fixed arguments, then one
 * index=value per parameter. parseRenderJobArguments reads them back in the same order and stops
 * at the first bad argument, with a message in error.
 */
#include "RenderJobArguments.h"

#include <charconv>

namespace
{
template <typename Number>
juce::String exactText (Number value)
{
    // With no format given, std::to_chars writes the shortest text that reads back to the same
    // value. The length comes from result.ptr, so the text need not end in a zero.
    char text[64] {};
    const auto result = std::to_chars (std::begin (text), std::end (text), value);
    return juce::String (text, static_cast<size_t> (result.ptr - text));
}

template <typename Number>
bool parseExact (const juce::String& text, Number& value)
{
    // The whole string must be consumed: "48000x" parses 48000 but leaves ptr short of end, so it
    // is rejected. from_chars also fails on an empty string, leading spaces or a leading "+".
    const auto utf8 = text.toStdString();
    const auto* end = utf8.data() + utf8.size();
    const auto result = std::from_chars (utf8.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}
} // namespace

juce::StringArray makeRenderJobArguments (const RenderJob& job, const juce::File& inputFile, const juce::File& outputFile)
{
    juce::StringArray args { inputFile.getFullPathName(), outputFile.getFullPathName(),
                             exactText (job.sampleRate), exactText (job.blockSize) };

    for (const auto& [index, value] : job.parameters)
        args.add (exactText (index) + "=" + exactText (value));

    return args;
}

bool parseRenderJobArguments (const juce::StringArray& args, RenderJob& job, juce::File& inputFile, juce::File& outputFile, juce::String& error)
{
    if (args.size() < 4)
    {
        error = "usage: vorlak_inprocess_render <input.raw> <output.raw> <sampleRate> <blockSize> [index=value ...]";
        return false;
    }

    inputFile = juce::File (args[0]);
    outputFile = juce::File (args[1]);

    if (! parseExact (args[2], job.sampleRate) || job.sampleRate <= 0.0)
    {
        error = "bad sample rate: " + args[2];
        return false;
    }

    if (! parseExact (args[3], job.blockSize) || job.blockSize <= 0)
    {
        error = "bad block size: " + args[3];
        return false;
    }

    // Cleared so that a reused job keeps no parameters from an earlier parse.
    job.parameters.clear();

    for (int i = 4; i < args.size(); ++i)
    {
        int index = 0;
        float value = 0.0f;

        // "3=0.5" gives index 3 and value 0.5. Without an "=", the value part is empty and fails
        // to parse. Whether the index exists is not checked here; renderJob reports that.
        if (! parseExact (args[i].upToFirstOccurrenceOf ("=", false, false), index)
            || ! parseExact (args[i].fromFirstOccurrenceOf ("=", false, false), value))
        {
            error = "bad parameter setting (want index=value): " + args[i];
            return false;
        }

        job.parameters.emplace_back (index, value);
    }

    return true;
}
