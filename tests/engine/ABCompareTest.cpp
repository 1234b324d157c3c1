/*
 * Checks the processor's A/B comparison through its slot maps and toggleABSlot. Each test builds a
 * fresh processor, sets values in plain units with the shared helpers, switches slots and reads
 * the parameters back. A slot is judged by what the live parameters hold after a switch. Slots
 * keep normalised values keyed by identifier, and the power switch is never among them.
 */
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace StateTestHelpers;

TEST (ABCompare, IdentifierListIsEveryParameterButPowerOnce)
{
    // Sorted first, because only the set of identifiers is compared against the helper's sorted
    // list.
    auto ids = TamskAudioProcessor::getABParameterIDs();
    std::sort (ids.begin(), ids.end());
    EXPECT_EQ (ids, ParameterTestHelpers::slotOrder());
}

TEST (ABCompare, FirstSwitchKeepsTheSoundAndFillsBothSlots)
{
    TamskAudioProcessor p;
    setPlain (p, "attack", 12.0f);
    const auto before = snapshot (p);

    p.toggleABSlot();

    EXPECT_TRUE (p.usingSlotB);
    EXPECT_EQ (snapshot (p).values, before.values);
    // Fourteen: the fifteen host parameters less power.
    EXPECT_EQ (p.slotA.size(), 14u);
    EXPECT_EQ (p.slotA, p.slotB);
    EXPECT_EQ (p.slotA.count ("power"), 0u);
    EXPECT_EQ (p.slotA.at ("attack"), before.values.at ("attack"));
}

TEST (ABCompare, EachSlotKeepsItsOwnKnobSettings)
{
    TamskAudioProcessor p;
    setPlain (p, "ratio", 2.0f);
    setPlain (p, "limit", 1.0f);

    p.toggleABSlot(); // into B, a copy of A
    setPlain (p, "ratio", 7.0f);
    setPlain (p, "scFrequency", 3000.0f);

    p.toggleABSlot(); // back to A
    EXPECT_FALSE (p.isUsingSlotB());
    EXPECT_NEAR (plain (p, "ratio"), 2.0f, 1.0e-3f);
    // 650 is what a fresh processor holds. Slot A never set it, so B's 3000 must not carry back
    // into A.
    EXPECT_NEAR (plain (p, "scFrequency"), 650.0f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "limit"), 1.0f, 1.0e-3f);

    p.toggleABSlot(); // to B again
    EXPECT_TRUE (p.isUsingSlotB());
    EXPECT_NEAR (plain (p, "ratio"), 7.0f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "scFrequency"), 3000.0f, 1.0e-3f);
}

TEST (ABCompare, PowerIsNeverSwitched)
{
    TamskAudioProcessor p;
    p.toggleABSlot();
    // Power is turned off while B is active and must stay off after the switch back to A.
    setPlain (p, "power", 0.0f);
    p.toggleABSlot();
    EXPECT_NEAR (plain (p, "power"), 0.0f, 1.0e-3f);

    setPlain (p, "power", 1.0f);
    p.toggleABSlot();
    EXPECT_NEAR (plain (p, "power"), 1.0f, 1.0e-3f);
}

TEST (ABCompare, SwitchNotifiesTheHostWithoutGestures)
{
    struct Recorder final : juce::AudioProcessorListener
    {
        // Kept in a set, so a parameter announced more than once counts once.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.insert (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

        std::set<int> changed;
        int gestures = 0;
    };

    TamskAudioProcessor p;
    p.toggleABSlot();
    setPlain (p, "release", 1000.0f);

    Recorder recorder;
    p.addListener (&recorder);
    p.toggleABSlot();
    p.removeListener (&recorder);

    // setValueNotifyingHost reaches the host for every entry of the slot applied, power excepted.
    EXPECT_EQ (recorder.changed.size(), 14u);
    EXPECT_EQ (recorder.changed.count (param (p, "power").getParameterIndex()), 0u);
    EXPECT_EQ (recorder.gestures, 0);
    // Back on A, release returns to the fresh processor's 254 and drops the 1000 set on B.
    EXPECT_NEAR (plain (p, "release"), 254.0f, 1.0e-3f);
}

TEST (ABCompare, PartialSlotAppliesOnlyWhatItHolds)
{
    TamskAudioProcessor p;
    // Slot B gets a single normalised entry. A slot that already holds entries is applied as it
    // is, not filled out by the switch.
    p.slotB = { { "attack", param (p, "attack").convertTo0to1 (20.0f) } };
    setPlain (p, "output", -3.0f);

    p.toggleABSlot();

    EXPECT_NEAR (plain (p, "attack"), 20.0f, 1.0e-3f);
    EXPECT_NEAR (plain (p, "output"), -3.0f, 1.0e-3f);
    EXPECT_EQ (p.slotB.size(), 1u);
}
