// Renders the control panel with a signal running through the processor so the meters show
// something, and writes it as a PNG:
//   panel_snapshot <output.png> [--size <width>x<height>] [--state <state>]
// The default state, "swell", runs the meters on their own timers for about two seconds of a
// swelling tone, as the editor shows it live. The other states settle the meters on a steady
// reading by polling them directly, so that two runs give the same pixels: "silent", "steady"
// (a tone at -6 dBFS), "overload" (+3 dBFS with the clip stage on) and "power-off" (the steady
// tone with the power switch off).
#include "engine/ParamIDs.h"
#include "engine/TamskAudioProcessor.h"
#include "ui/TamskAudioProcessorEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "../MessagePump.h"
#include "../ui/MeterTicks.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

void fillTone (juce::AudioBuffer<float>& buffer, double& phase, double frequency, float gain)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto s = gain * static_cast<float> (std::sin (phase));
        phase += juce::MathConstants<double>::twoPi * frequency / sampleRate;
        buffer.setSample (0, i, s);
        buffer.setSample (1, i, s);
    }
}

// A loud 220 Hz tone with a slow swell, for about two seconds of meter movement on the timers.
void runSwell (TamskAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int block = 0; block < 200; ++block)
    {
        fillTone (buffer, phase, 220.0, 0.35f + 0.55f * static_cast<float> (block) / 200.0f);
        processor.processBlock (buffer, midi);
        MessagePump::runFor (10, 1); // the meters' timers tick meanwhile, as messages
    }
}

// A steady 100 Hz tone (one cycle per block, so every block reads the same), then every meter
// polled until its smoothing has settled. No message is dispatched: the timers never run.
void runSteady (TamskAudioProcessor& processor, juce::Component& editor, float gainDb)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (int block = 0; block < 400; ++block)
    {
        fillTone (buffer, phase, 100.0, juce::Decibels::decibelsToGain (gainDb, -200.0f));
        processor.processBlock (buffer, midi);
    }

    for (int i = 0; i < 400; ++i)
        tickEditorMeters (editor, juce::Time::getMillisecondCounter());
}

void setParameter (TamskAudioProcessor& processor, const char* id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}
} // namespace

int main (int argc, char** argv)
{
    juce::String output, state = "swell";
    int width = TamskAudioProcessorEditor::defaultWidth, height = TamskAudioProcessorEditor::defaultHeight;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--size" && i + 1 < argc)
        {
            const juce::String value (argv[++i]);
            width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
        else if (arg == "--state" && i + 1 < argc)
        {
            state = argv[++i];
        }
        else if (output.isEmpty() && ! arg.startsWith ("--"))
        {
            output = arg;
        }
        else
        {
            output.clear();
            break;
        }
    }

    const juce::StringArray states { "swell", "silent", "steady", "overload", "power-off" };

    if (output.isEmpty() || width <= 0 || height <= 0 || ! states.contains (state))
    {
        std::fprintf (stderr, "usage: %s <output.png> [--size <width>x<height>] [--state %s]\n", argv[0],
                      states.joinIntoString ("|").toRawUTF8());
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    TamskAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, height);

    if (state == "swell")
    {
        runSwell (processor);
    }
    else
    {
        if (state == "overload")
            setParameter (processor, ParamIDs::clipStageOn, 1.0f);
        if (state == "power-off")
            setParameter (processor, ParamIDs::power, 0.0f);

        runSteady (processor, *editor, state == "silent" ? -200.0f : state == "overload" ? 3.0f
                                                                                         : -6.0f);
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (output);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::fprintf (stderr, "could not write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    editor.reset();
    return 0;
}
