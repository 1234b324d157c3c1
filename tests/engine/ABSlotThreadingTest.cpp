#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace StateTestHelpers;

namespace
{
// How many "A_" and "B_" entries a saved state's compare child holds, and its flag.
struct SavedSlots
{
    int a = 0, b = 0;
    bool usingSlotB = false;
};

SavedSlots readSavedSlots (const juce::MemoryBlock& block)
{
    SavedSlots slots;
    const auto ab = parse (block).getChildWithName ("AB_COMPARE");
    slots.usingSlotB = static_cast<bool> (ab.getProperty ("usingSlotB"));

    for (int i = 0; i < ab.getNumProperties(); ++i)
    {
        const auto name = ab.getPropertyName (i).toString();
        slots.a += name.startsWith ("A_") ? 1 : 0;
        slots.b += name.startsWith ("B_") ? 1 : 0;
    }

    return slots;
}
} // namespace

// A host's autosave thread saves and restores while the editor switches slots on the message
// thread. Run under ThreadSanitizer this must report nothing; in any build every save must be a
// whole one: the active slot complete, the other empty or complete.
TEST (ABSlotThreading, SaveAndRestoreOnAnotherThreadWhileTheEditorSwitches)
{
    TamskAudioProcessor p;
    setPlain (p, "ratio", 2.0f);
    const auto startingState = save (p);

    constexpr int numSwitches = 300;
    std::atomic<bool> switching { true };
    juce::StringArray problems; // written by the autosave thread only, read after it ends

    std::thread autosave ([&] {
        for (int round = 0; switching.load() || round < 10; ++round)
        {
            const auto block = save (p);
            const auto slots = readSavedSlots (block);
            const auto activeCount = slots.usingSlotB ? slots.b : slots.a;
            const auto otherCount = slots.usingSlotB ? slots.a : slots.b;

            if (activeCount != 14 || (otherCount != 0 && otherCount != 14))
                problems.add ("save " + juce::String (round) + ": " + juce::String (slots.a) + " A, "
                              + juce::String (slots.b) + " B");

            restore (p, round % 7 == 6 ? startingState : block);
        }
    });

    // The editor's side: a switch, the switch redrawn from the flag, a knob turned in the new slot.
    for (int i = 0; i < numSwitches; ++i)
    {
        p.toggleABSlot();
        juce::ignoreUnused (p.isUsingSlotB());
        setPlain (p, "attack", static_cast<float> (i % 40) + 0.5f);
    }

    switching = false;
    autosave.join();

    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    EXPECT_TRUE (everythingInRange (p));

    // Still a working instance: what it saves now restores into a fresh one unchanged.
    TamskAudioProcessor fresh;
    restore (fresh, save (p));
    EXPECT_EQ (snapshot (fresh), snapshot (p));
}
