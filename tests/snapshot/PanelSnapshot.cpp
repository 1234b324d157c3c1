// Renders the control panel at its default size, with a signal running through the processor so the
// meters show something, and writes it as a PNG: panel_snapshot <output.png>
#include "engine/TamskAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "../MessagePump.h"

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    TamskAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;

    // A loud 220 Hz tone with a slow swell, for about two seconds of meter movement.
    for (int block = 0; block < 200; ++block)
    {
        const auto gain = 0.35f + 0.55f * static_cast<float> (block) / 200.0f;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto s = gain * static_cast<float> (std::sin (phase));
            phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor.processBlock (buffer, midi);
        MessagePump::runFor (10, 1);   // the meters' timers tick meanwhile, as messages
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::fprintf (stderr, "could not write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    editor.reset();
    return 0;
}
