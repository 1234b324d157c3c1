#include "../MessagePump.h"
#include "../engine/StateTestHelpers.h"
#include "ui/ABSwitch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace StateTestHelpers;

namespace
{
ABSwitch* findABSwitch (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* found = dynamic_cast<ABSwitch*> (child))
            return found;

    return nullptr;
}

juce::MemoryBlock stateOnSlot (bool slotB)
{
    TamskAudioProcessor source;
    setPlain (source, "release", 900.0f);
    if (slotB)
        source.toggleABSlot();
    return save (source);
}
} // namespace

// A host restores states on its own thread (undo, presets, a project reloaded) while the user opens
// and closes the editor on the message thread. Under ThreadSanitizer this reports nothing; an editor
// kept open meanwhile ends showing the active slot.
TEST (EditorRestoreThreading, EditorsOpenAndCloseWhileAHostThreadRestores)
{
    TamskAudioProcessor p;
    const juce::MemoryBlock states[] = { stateOnSlot (false), stateOnSlot (true) };

    std::unique_ptr<juce::AudioProcessorEditor> keptOpen (p.createEditor());
    auto* keptSwitch = findABSwitch (*keptOpen);
    ASSERT_NE (keptSwitch, nullptr);

    std::atomic<bool> opening { true };
    std::atomic<int> restores { 0 };
    std::thread host ([&] {
        // The last restore lands on slot B, whatever the moment the editors stop.
        for (int i = 0; opening.load() || i % 2 != 0; ++i)
        {
            restore (p, states[i % 2]);
            ++restores;
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        MessagePump::dispatchQueued (50);
    }

    opening = false;
    host.join();
    MessagePump::dispatchQueued();

    EXPECT_GT (restores.load(), 1);
    ASSERT_TRUE (p.isUsingSlotB());
    EXPECT_TRUE (keptSwitch->showingB);
}
