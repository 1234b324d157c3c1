#include "StateTestHelpers.h"
#include "../Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

using namespace StateTestHelpers;

// Lets the tests look at the processor's queue of parameters still to be announced.
class ProcessorInspector
{
public:
    explicit ProcessorInspector (TamskAudioProcessor& p) : processor (p) {}

    size_t queuedAnnouncements() const
    {
        const juce::ScopedLock lock (processor.abSlotLock);
        return processor.parametersToAnnounce.size();
    }

private:
    TamskAudioProcessor& processor;
};

// A host hears every parameter change from inside setValueNotifyingHost, on the thread that made it
// (JUCE's VST3 wrapper calls the host's performEdit there), and may save, restore or switch slots
// from that call or hold its own lock around it. None of that may deadlock, lose a slot or reach
// data that a restore frees.

namespace
{
// The host's side of the plug-in wrapper: hears every parameter change of the processor.
struct HostListener final : juce::AudioProcessorListener
{
    explicit HostListener (TamskAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostListener() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (onEdit)
            onEdit (index);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    TamskAudioProcessor& processor;
    std::function<void (int index)> onEdit;
};

// A case that deadlocks fails the test instead of hanging it.
Watchdog watchFor (const char* what)
{
    return Watchdog (std::chrono::seconds (20), [what] { std::fprintf (stderr, "watchdog: %s did not finish: deadlock\n", what); });
}

int indexOf (TamskAudioProcessor& p, const char* id)
{
    return param (p, id).getParameterIndex();
}

// Slot A active with attack 2 ms, release 100 ms and output 0 dB; slot B holds attack 20 ms,
// release 2000 ms, output -12 dB and the ratio 2.1:1.
void makeTwoSlots (TamskAudioProcessor& p)
{
    setPlain (p, "attack", 2.0f);
    setPlain (p, "release", 100.0f);
    setPlain (p, "output", 0.0f);
    p.toggleABSlot();
    setPlain (p, "attack", 20.0f);
    setPlain (p, "release", 2000.0f);
    setPlain (p, "output", -12.0f);
    setPlain (p, "ratio", 1.0f);
    p.toggleABSlot();
}

// The same setting: the slots and the flag exactly, the parameters to within a save's rounding.
::testing::AssertionResult sameSetting (const Snapshot& actual, const Snapshot& expected)
{
    for (const auto& [name, actualSlot, expectedSlot] : { std::tuple { "A", &actual.slotA, &expected.slotA },
                                                          std::tuple { "B", &actual.slotB, &expected.slotB } })
        for (const auto& id : ParameterTestHelpers::slotOrder())
            if (actualSlot->count (id) != expectedSlot->count (id)
                || (expectedSlot->count (id) != 0 && actualSlot->at (id) != expectedSlot->at (id)))
                return ::testing::AssertionFailure() << "slot " << name << " " << id << " is "
                                                     << (actualSlot->count (id) != 0 ? actualSlot->at (id) : -1.0f)
                                                     << ", not " << (expectedSlot->count (id) != 0 ? expectedSlot->at (id) : -1.0f);

    if (actual.usingSlotB != expected.usingSlotB)
        return ::testing::AssertionFailure() << "slot B active: " << actual.usingSlotB;

    for (const auto& [id, value] : expected.values)
        if (! (std::abs (actual.values.at (id) - value) <= 1.0e-6f))
            return ::testing::AssertionFailure() << id << " is " << actual.values.at (id) << ", not " << value;

    return ::testing::AssertionSuccess();
}

// Once every call has returned, the raw value the audio thread reads is each parameter's own value.
::testing::AssertionResult rawValuesFollowTheParameters (TamskAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto raw = p.parameters.getRawParameterValue (ranged.paramID)->load();

        if (! juce::approximatelyEqual (raw, ranged.convertFrom0to1 (ranged.getValue())))
            return ::testing::AssertionFailure() << ranged.paramID << "'s raw value is " << raw << ", not "
                                                 << ranged.convertFrom0to1 (ranged.getValue());
    }

    return ::testing::AssertionSuccess();
}

// What the message thread does while the host calls in: a switch, or a restore of a state that
// changes every parameter the switch changes (release among them).
struct ApplyingCall
{
    const char* name;
    std::function<void (TamskAudioProcessor&)> run;
};

std::vector<ApplyingCall> applyingCalls()
{
    TamskAudioProcessor other;
    makeTwoSlots (other);
    setPlain (other, "release", 1500.0f);
    setPlain (other, "attack", 30.0f);
    const auto otherState = save (other);

    return { { "a switch", [] (TamskAudioProcessor& p) { p.toggleABSlot(); } },
             { "a restore", [otherState] (TamskAudioProcessor& p) { restore (p, otherState); } } };
}
} // namespace

// The host's autosave thread holds the host's lock while it saves; meanwhile a switch or a restore
// on the message thread notifies the host, whose performEdit takes that lock.
TEST (ABSlotHostCallbacks, AHostSavingUnderItsOwnLockDeadlocksNothing)
{
    for (const auto& call : applyingCalls())
    {
        SCOPED_TRACE (call.name);
        TamskAudioProcessor p;
        makeTwoSlots (p);

        std::mutex hostLock;
        juce::WaitableEvent editArrived { true }, autosaveHoldsHostLock { true };
        HostListener host (p);
        host.onEdit = [&] (int) {
            // The first edit lets the autosave thread take the host's lock before this one does.
            editArrived.signal();
            autosaveHoldsHostLock.wait (2000);
            const std::lock_guard lock (hostLock);
        };

        const auto watchdog = watchFor ("a host saving under its own lock");
        std::thread autosave ([&] {
            editArrived.wait (5000);
            const std::lock_guard lock (hostLock);
            autosaveHoldsHostLock.signal();
            juce::ignoreUnused (save (p));
        });

        call.run (p);
        autosave.join();
        EXPECT_TRUE (editArrived.wait (0));
    }
}

// A listener saves on an automation thread, inside the notification of release's change (holding
// the lock JUCE keeps for release's listeners), while a switch or a restore on the message thread is
// applying values and comes to release.
TEST (ABSlotHostCallbacks, AListenerSavingOnAnAutomationThreadDeadlocksNothing)
{
    for (const auto& call : applyingCalls())
    {
        SCOPED_TRACE (call.name);
        TamskAudioProcessor p;
        makeTwoSlots (p);

        const auto messageThread = std::this_thread::get_id();
        const auto release = indexOf (p, "release");
        juce::WaitableEvent applying { true }, automationInListener { true };
        HostListener host (p);
        host.onEdit = [&] (int index) {
            if (std::this_thread::get_id() == messageThread && index != release)
            {
                // The message thread holds on until the automation thread is inside release's notification.
                applying.signal();
                automationInListener.wait (2000);
            }
            else if (std::this_thread::get_id() != messageThread && index == release)
            {
                applying.wait (2000);
                automationInListener.signal();
                juce::ignoreUnused (save (p));
            }
        };

        const auto watchdog = watchFor ("a listener saving on an automation thread");
        std::thread automation ([&] { setPlain (p, "release", 700.0f); });

        call.run (p);
        automation.join();
        EXPECT_TRUE (automationInListener.wait (0));
    }
}

// A host saves, restores or switches from inside the notifications of a switch or of a restore. The
// call that is announcing values ends with the setting it was applying, unless the host restored:
// then the host's state wins. Every save made meanwhile holds whole slots and restores as the
// setting the processor ends on.
TEST (ABSlotHostCallbacks, HostCallsInsideTheNotificationsOfASwitchOrARestore)
{
    enum class Host
    {
        saves,
        restores,
        restoresOnItsOwnThread,
        restoresThenSaves,
        switches
    };
    struct Case
    {
        const char* name;
        bool outerIsRestore;
        Host host;
    };
    const Case cases[] = {
        { "saves during a switch", false, Host::saves },
        { "restores during a switch", false, Host::restores },
        { "switches during a switch", false, Host::switches },
        { "restores on its own thread during a switch", false, Host::restoresOnItsOwnThread },
        { "restores and then saves during a switch", false, Host::restoresThenSaves },
        { "saves during a restore", true, Host::saves },
        { "restores during a restore", true, Host::restores },
        { "switches during a restore", true, Host::switches },
        { "restores on its own thread during a restore", true, Host::restoresOnItsOwnThread },
        { "restores and then saves during a restore", true, Host::restoresThenSaves },
    };

    // What the switch (or the restore of its saved state) ends on: slot B active, release 2000 ms.
    TamskAudioProcessor switched;
    makeTwoSlots (switched);
    switched.toggleABSlot();
    const auto switchedState = save (switched);
    const auto switchedSetting = snapshot (switched);

    // What the host restores: another setting altogether.
    TamskAudioProcessor other;
    setPlain (other, "release", 700.0f);
    setPlain (other, "attack", 20.0f);
    other.toggleABSlot();
    setPlain (other, "output", 6.0f);
    const auto otherState = save (other);
    const auto otherSetting = snapshot (other);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto watchdog = watchFor (c.name);

        TamskAudioProcessor p;
        if (c.outerIsRestore)
            setPlain (p, "release", 500.0f);
        else
            makeTwoSlots (p);

        std::vector<juce::MemoryBlock> saves;
        bool acted = false;
        {
            HostListener host (p);
            host.onEdit = [&] (int) {
                if (c.host == Host::saves || (c.host == Host::restoresThenSaves && acted))
                {
                    saves.push_back (save (p));
                }
                else if (! std::exchange (acted, true))
                {
                    if (c.host == Host::restores || c.host == Host::restoresThenSaves)
                        restore (p, otherState);
                    else if (c.host == Host::switches)
                        p.toggleABSlot();
                    else // waits for the other thread: a restore there must not wait for this one
                        std::thread ([&] { restore (p, otherState); }).join();
                }
            };

            if (c.outerIsRestore)
                restore (p, switchedState);
            else
                p.toggleABSlot();
        }

        const auto hostRestored = c.host != Host::saves && c.host != Host::switches;
        const auto& expected = hostRestored ? otherSetting : switchedSetting;
        EXPECT_TRUE (sameSetting (snapshot (p), expected));
        EXPECT_TRUE (rawValuesFollowTheParameters (p));

        if (c.host == Host::saves || c.host == Host::restoresThenSaves)
        {
            EXPECT_GE (saves.size(), 2u);
        }

        for (size_t i = 0; i < saves.size(); ++i)
        {
            TamskAudioProcessor fresh;
            restore (fresh, saves[i]);

            if (const auto same = sameSetting (snapshot (fresh), expected); ! same)
            {
                ADD_FAILURE() << "save " << i << " of " << saves.size() << ": " << same.message();
                break;
            }
        }
    }
}

// A restore inside a switch's first notification whose state holds, for some parameters, what the
// switch stored: those were stored but not yet announced, so the audio thread still has to hear them.
TEST (ABSlotHostCallbacks, ARestoreInsideASwitchLeavesNoStoredValueUnannounced)
{
    TamskAudioProcessor restoredFrom;
    setPlain (restoredFrom, "output", -12.0f);  // as slot B holds it
    setPlain (restoredFrom, "release", 700.0f); // unlike either slot
    const auto state = save (restoredFrom);

    TamskAudioProcessor p;
    makeTwoSlots (p);

    bool restored = false;
    {
        HostListener host (p);
        host.onEdit = [&] (int) {
            if (! std::exchange (restored, true))
                restore (p, state);
        };

        const auto watchdog = watchFor ("a restore inside a switch");
        p.toggleABSlot();
    }

    EXPECT_NEAR (plain (p, "output"), -12.0f, 1.0e-4f);
    EXPECT_NEAR (plain (p, "release"), 700.0f, 1.0e-2f);
    EXPECT_TRUE (rawValuesFollowTheParameters (p));
}

// Another host thread acts while the message thread's switch or restore announces its values (the
// host's performEdit keeps that thread inside the notifications). What the other thread sets after
// its own restore returned stands, and a save it makes holds what every parameter then settles at:
// the live value wherever it set one, power included.
TEST (ABSlotHostCallbacks, AnotherThreadsChangesAndSavesDuringASwitchOrARestoreStand)
{
    TamskAudioProcessor restoredFrom;
    setPlain (restoredFrom, "attack", 0.5f);
    setPlain (restoredFrom, "release", 700.0f);
    const auto state = save (restoredFrom);

    struct Case
    {
        const char* name;
        const char* id; // what the other thread sets last
        float value;
        bool restoresFirst;
    };
    const Case cases[] = {
        { "restores, then sets attack", "attack", 33.0f, true },
        { "sets power off, then saves", "power", 0.0f, false },
        { "sets attack, then saves", "attack", 33.0f, false },
    };

    for (const auto& call : applyingCalls())
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (call.name) + ": the other thread " + c.name);
            TamskAudioProcessor p;
            makeTwoSlots (p);

            const auto changed = indexOf (p, c.id);
            const auto target = param (p, c.id).convertTo0to1 (c.value);
            const auto messageThread = std::this_thread::get_id();
            juce::WaitableEvent done { true };
            juce::MemoryBlock saved;
            std::thread other;
            int edits = 0;

            {
                HostListener host (p);
                host.onEdit = [&] (int index) {
                    if (std::this_thread::get_id() != messageThread)
                        return;

                    if (++edits == 1)
                    {
                        other = std::thread ([&] {
                            if (c.restoresFirst)
                                restore (p, state);

                            setPlain (p, c.id, c.value);
                            saved = save (p);
                            done.signal();
                        });

                        // Until the other thread has stored its value (its notification may have to wait
                        // for this one to end).
                        while (! juce::exactlyEqual (param (p, c.id).getValue(), target))
                            std::this_thread::yield();
                    }
                    else if (index != changed)
                    {
                        // The message thread is still announcing while the other thread ends.
                        done.wait (5000);
                    }
                };

                const auto watchdog = watchFor (c.name);
                call.run (p);
                other.join();
            }

            EXPECT_NEAR (param (p, c.id).getValue(), target, 1.0e-6f);

            if (c.restoresFirst)
            {
                EXPECT_NEAR (plain (p, "release"), 700.0f, 1.0e-2f);
            }

            EXPECT_TRUE (rawValuesFollowTheParameters (p));

            TamskAudioProcessor fresh;
            restore (fresh, saved);

            for (const auto& [id, value] : snapshot (p).values)
                EXPECT_NEAR (snapshot (fresh).values.at (id), value, 1.0e-6f) << id << " as saved";
        }
    }
}

// A host sends NaN or an infinity, from inside the first notification of a switch or of a restore,
// for a parameter that the call has stored and may not have announced yet (both announce attack
// first, release and output later). The bad value is ignored, and the parameter stays on the value the
// call stored: slot B's, not slot A's, which it held before the call. Its raw value, the last value
// the host hears and a save made afterwards all hold slot B's value.
TEST (ABSlotHostCallbacks, ABadValueSentWhileASwitchOrARestoreAnnouncesLeavesTheStoredValue)
{
    TamskAudioProcessor onSlotB;
    makeTwoSlots (onSlotB);
    onSlotB.toggleABSlot();
    const auto slotBState = save (onSlotB);
    const auto slotBSetting = snapshot (onSlotB);

    const ApplyingCall calls[] = { { "a switch", [] (TamskAudioProcessor& p) { p.toggleABSlot(); } },
                                   { "a restore", [slotBState] (TamskAudioProcessor& p) { restore (p, slotBState); } } };

    // What the host heard last, for every parameter: everything here runs on this thread.
    struct LastHeard final : juce::AudioProcessorListener
    {
        explicit LastHeard (TamskAudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~LastHeard() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TamskAudioProcessor& processor;
        std::map<int, float> values;
    };

    for (const auto& call : calls)
        for (const auto* id : { "attack", "release", "output" })
            for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() })
            {
                SCOPED_TRACE (std::string (call.name) + ", " + id + " <- " + std::to_string (bad));
                TamskAudioProcessor p;
                makeTwoSlots (p);

                LastHeard heard (p);
                {
                    HostListener host (p);
                    auto sent = false;
                    host.onEdit = [&] (int) {
                        if (! std::exchange (sent, true))
                            param (p, id).setValueNotifyingHost (bad);
                    };

                    const auto watchdog = watchFor (call.name);
                    call.run (p);
                }

                EXPECT_TRUE (sameSetting (snapshot (p), slotBSetting));
                EXPECT_TRUE (rawValuesFollowTheParameters (p));
                EXPECT_EQ (heard.values[indexOf (p, id)], slotBSetting.values.at (id));

                TamskAudioProcessor fresh;
                restore (fresh, save (p));
                EXPECT_TRUE (sameSetting (snapshot (fresh), slotBSetting)) << "as saved";
            }
}

// A host thread restores a state during each of the message thread's notifications of a switch, one
// restore after another, each keeping the switch announcing for longer. The queue of parameters to
// announce never holds a parameter twice, however long the stream of restores lasts, and the switch
// ends on the last state restored.
TEST (ABSlotHostCallbacks, RestoresDuringASwitchKeepTheAnnouncementQueueShort)
{
    TamskAudioProcessor busy;
    makeBusy (busy);
    TamskAudioProcessor plainState;
    setPlain (plainState, "release", 700.0f);
    const juce::MemoryBlock states[] = { save (busy), save (plainState) };
    constexpr int numRestores = 200;
    const auto lastSetting = snapshot (numRestores % 2 == 0 ? plainState : busy);

    TamskAudioProcessor p;
    makeTwoSlots (p);
    const ProcessorInspector inspect { p };
    const auto messageThread = std::this_thread::get_id();
    int restores = 0;
    size_t longest = 0;

    {
        HostListener host (p);
        host.onEdit = [&] (int) {
            if (std::this_thread::get_id() != messageThread || restores == numRestores)
                return;

            const auto& state = states[restores++ % 2];
            std::thread ([&] {
                restore (p, state);
                longest = std::max (longest, inspect.queuedAnnouncements());
            }).join();
        };

        const auto watchdog = watchFor ("restores during a switch");
        p.toggleABSlot();
    }

    EXPECT_EQ (restores, numRestores);
    EXPECT_LE (longest, static_cast<size_t> (p.getParameters().size()));
    EXPECT_TRUE (sameSetting (snapshot (p), lastSetting));
    EXPECT_TRUE (rawValuesFollowTheParameters (p));
}
