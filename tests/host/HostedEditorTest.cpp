#include "VorlakVst3.h"

#include "../MessagePump.h"

// A DAW opens the plug-in's window, resizes it, closes it and opens it again.
TEST_F (HostedVorlakTest, EditorOpensResizesClosesAndReopens)
{
    instance->prepareToPlay (48000.0, 512);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("opening " + juce::String (round + 1));
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        editor->addToDesktop (0);
        editor->setVisible (true);
        MessagePump::runFor (300, 2);
        EXPECT_EQ (editor->getWidth(), 760);
        EXPECT_EQ (editor->getHeight(), 642);

        struct Case
        {
            int requestedW, requestedH, width, height;
        };
        for (const auto& c : { Case { 1000, 800, 1000, 800 }, Case { 2400, 2000, 1700, 1332 }, Case { 300, 200, 760, 642 } })
        {
            editor->setSize (c.requestedW, c.requestedH);
            MessagePump::runFor (150, 2);
            EXPECT_EQ (editor->getWidth(), c.width) << "asked for " << c.requestedW << " x " << c.requestedH;
            EXPECT_EQ (editor->getHeight(), c.height) << "asked for " << c.requestedW << " x " << c.requestedH;
        }

        // As a DAW closes the window: the plug-in's view is detached first, then its window goes.
        editor.reset();
        MessagePump::runFor (100, 2);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    instance->releaseResources();
}
