#include "../MessagePump.h"
#include "HostStressRoles.h"
#include "StateTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>

using namespace HostStress;
using namespace StateTestHelpers;

namespace
{
using Clock = std::chrono::steady_clock;

// The ThreadSanitizer build runs the long version; the other builds a short smoke run.
#if defined(__SANITIZE_THREAD__)
constexpr auto stressTime = std::chrono::seconds (12);
#else
constexpr auto stressTime = std::chrono::seconds (2);
#endif

// Well past the run and the checks after it, even on a busy machine.
constexpr auto watchdogLimit = 5 * stressTime + std::chrono::seconds (60);

constexpr auto editorOpenTime = std::chrono::milliseconds (300);
constexpr auto editorClosedTime = std::chrono::milliseconds (100);

constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto inf = std::numeric_limits<float>::infinity();

// What an automation thread sends: mostly values across the range, now and then one that is not finite.
struct AutomationValue
{
    const char* doing;
    std::optional<float> value; // none: a random value across the range
    int weight;
};

// clang-format off
constexpr std::array<AutomationValue, 4> automationValues { {
    { "automation: setValueNotifyingHost (a value across the range)", std::nullopt, 5 },
    { "automation: setValueNotifyingHost (NaN)", nan, 1 },
    { "automation: setValueNotifyingHost (+inf)", inf, 1 },
    { "automation: setValueNotifyingHost (-inf)", -inf, 1 },
} };
// clang-format on

// Where the first sample that is not finite sits, or nothing when all are.
std::string findNonFiniteSample (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (channel, i)))
                return "channel " + std::to_string (channel) + ", sample " + std::to_string (i) + ": "
                       + std::to_string (buffer.getSample (channel, i));

    return {};
}

// What a save holds that does not come back the same from a fresh instance it is restored into.
juce::StringArray differencesAfterRestore (const juce::MemoryBlock& saved)
{
    const auto tree = parse (saved);

    if (! tree.hasType ("PARAMETERS"))
        return { "not a parameter tree" };

    juce::StringArray differences;
    TamskAudioProcessor fresh;
    restore (fresh, saved);

    for (auto* parameter : fresh.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto& range = ranged.getNormalisableRange();
        const auto stored = tree.getChildWithProperty ("id", ranged.paramID).getProperty ("value");
        const auto value = stored.isVoid() ? static_cast<double> (nan) : static_cast<double> (stored);

        if (! (value >= range.start && value <= range.end))
        {
            differences.add (ranged.paramID + " saved as " + stored.toString());
            continue;
        }

        // A restore converts through the normalised range, which snaps a value to the parameter's
        // steps (a save made while a damaged state's values are being applied holds them as they
        // were restored), and JUCE leaves a value alone that is within rounding of the one it holds:
        // compare with the value snapped, to a small part of the range.
        const auto restored = ranged.convertFrom0to1 (ranged.getValue());
        const auto expected = ranged.convertFrom0to1 (ranged.convertTo0to1 (static_cast<float> (value)));

        if (std::abs (restored - expected) > 1.0e-5 * (range.end - range.start))
            differences.add (ranged.paramID + " saved as " + stored.toString() + ", restored as " + juce::String (restored));
    }

    const auto ab = tree.getChildWithName ("AB_COMPARE");

    if (! ab.isValid())
    {
        differences.add ("no A/B child");
        return differences;
    }

    if (fresh.usingSlotB != static_cast<bool> (ab.getProperty ("usingSlotB")))
        differences.add ("the active slot is not the one saved");

    for (const auto& [prefix, restoredSlot] : { std::pair { "A_", &fresh.slotA }, std::pair { "B_", &fresh.slotB } })
    {
        std::map<juce::String, float> savedSlot;

        for (const auto& id : TamskAudioProcessor::getABParameterIDs())
        {
            if (! ab.hasProperty (prefix + id))
                continue;

            const auto value = static_cast<double> (ab.getProperty (prefix + id));

            if (! (value >= 0.0 && value <= 1.0))
                differences.add (prefix + id + " saved as " + ab.getProperty (prefix + id).toString());

            savedSlot[id] = static_cast<float> (value);
        }

        if (savedSlot != *restoredSlot)
            differences.add (juce::String ("slot ") + prefix[0] + " does not come back as saved");
    }

    return differences;
}

class HostStress : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    TamskAudioProcessor processor;

    // The host: its own lock, the states it saved, and its listeners, added after the processor
    // was built (JUCE calls the last added first).
    std::mutex hostLock;
    SavedStates autosaves { 40, 1 }, savesInNotifications { 20, 2 };
    EchoingHost echoingHost { processor };
    LockingHost lockingHost { processor, hostLock };
    SavingHost savingHost { processor, savesInNotifications };
    RestoringHost restoringHost { processor, savesInNotifications, ParameterTestHelpers::hostIndex (ParameterTestHelpers::slotOrder().front()) };
    const std::array<const HostListener*, 4> hostListeners { &echoingHost, &lockingHost, &savingHost, &restoringHost };

    ThreadStatus messageThread { "message" }, audioThread { "audio" }, stateThread { "host state" },
        automationThreads[2] { ThreadStatus { "automation 1" }, ThreadStatus { "automation 2" } };
    std::atomic<bool> running { true };

    // Written by one thread each, read once that thread has ended.
    int nonFiniteBlocks = 0;
    std::string firstNonFiniteBlock;
    std::map<std::string, int> restoresOfKind;
    std::array<std::atomic<std::uint64_t>, automationValues.size()> setsOfKind {};
    int toggles = 0, editorsOpened = 0;

    // Runs blocks without pause on a stereo signal and checks that every output sample is finite.
    void runAudio()
    {
        const ActingAs role (audioThread);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random noise (3);
        double phase = 0.0;

        for (int block = 0; running; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.7f * static_cast<float> (std::sin (phase)) + 0.1f * (noise.nextFloat() - 0.5f);
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, -0.8f * sample);
                phase = std::fmod (phase + juce::MathConstants<double>::twoPi * 997.0 / sampleRate, juce::MathConstants<double>::twoPi);
            }

            {
                const Doing doing ("processBlock");
                processor.processBlock (buffer, midi);
            }

            if (const auto where = findNonFiniteSample (buffer); ! where.empty() && nonFiniteBlocks++ == 0)
                firstNonFiniteBlock = "block " + std::to_string (block) + ", " + where;

            ++audioThread.rounds;
        }
    }

    // The host's autosave, holding the host's own lock, then a restore: of that save whole, cut
    // short, with bytes flipped, or of an earlier save.
    void runHostState()
    {
        const ActingAs role (stateThread);
        std::mt19937 random (4);
        std::vector<juce::MemoryBlock> earlier;

        for (int round = 0; running; ++round)
        {
            juce::MemoryBlock saved;
            {
                const Doing waiting ("autosave: waiting for the host lock");
                const std::lock_guard lock (hostLock);
                const Doing saving ("autosave: getStateInformation holding the host lock");
                processor.getStateInformation (saved);
            }
            autosaves.add (saved, "autosave");

            auto data = saved;
            const char* kind = "restore: a whole state (setStateInformation)";

            if (round % 4 == 1)
            {
                kind = "restore: a truncated state (setStateInformation)";
                data.setSize (random() % data.getSize());
            }
            else if (round % 4 == 2)
            {
                kind = "restore: a damaged state (setStateInformation)";

                for (auto flips = 1 + random() % 8; flips > 0; --flips)
                    data[static_cast<int> (random() % data.getSize())] ^= static_cast<char> (1 + random() % 255);
            }
            else if (round % 4 == 3)
            {
                kind = "restore: an earlier state (setStateInformation)";
                data = earlier[random() % earlier.size()];
            }

            if (earlier.size() < 8)
                earlier.push_back (saved);
            else
                earlier[random() % earlier.size()] = saved;

            {
                const HostCalling calling;
                const Doing doing (kind);
                processor.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
            }

            ++restoresOfKind[kind];
            ++stateThread.rounds;
        }
    }

    // Sets parameters one after another, as fast as it can.
    void runAutomation (ThreadStatus& status, unsigned seed)
    {
        const ActingAs role (status);
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> acrossTheRange (0.0f, 1.0f);
        int totalWeight = 0;

        for (const auto& kind : automationValues)
            totalWeight += kind.weight;

        const auto& parameters = processor.getParameters();

        while (running)
        {
            auto* parameter = parameters[static_cast<int> (random() % numParameters)];
            auto pick = static_cast<int> (random() % static_cast<unsigned> (totalWeight));
            size_t kind = 0;

            for (; pick >= automationValues[kind].weight; ++kind)
                pick -= automationValues[kind].weight;

            {
                const Doing doing (automationValues[kind].doing);
                parameter->setValueNotifyingHost (automationValues[kind].value.value_or (acrossTheRange (random)));
            }

            ++setsOfKind[kind];
            ++status.rounds;
        }
    }

    // The message thread: JUCE's messages, the A/B switch, the host's write-back, the editor opened
    // and closed again.
    void runMessageThread (Clock::time_point end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        auto nextEditorChange = Clock::now();

        while (Clock::now() < end)
        {
            {
                const Doing doing ("delivering queued messages");
                MessagePump::dispatchQueued (100);
            }

            {
                // As the editor's A/B switch does on a press of the half that is not lit.
                const Doing doing ("switching A/B (toggleABSlot)");
                const auto toB = ! processor.isUsingSlotB();

                if (toB != processor.isUsingSlotB())
                {
                    processor.toggleABSlot();
                    ++toggles;
                }
            }

            {
                const Doing doing ("the echoing host writing back what it heard last");
                echoingHost.writeBackLastHeard();
            }

            if (Clock::now() >= nextEditorChange)
            {
                if (editor == nullptr)
                {
                    const Doing doing ("opening the editor (createEditorIfNeeded)");
                    editor.reset (processor.createEditorIfNeeded());
                    ++editorsOpened;
                }
                else
                {
                    // As JUCE's wrappers close it: the processor forgets it first.
                    const Doing doing ("closing the editor");
                    processor.editorBeingDeleted (editor.get());
                    editor.reset();
                }

                nextEditorChange = Clock::now() + (editor != nullptr ? editorOpenTime : editorClosedTime);
            }

            ++messageThread.rounds;
        }

        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
    }

    // With the other threads ended: every value that is not finite on every parameter once more,
    // so that what the host hears last certainly follows one.
    void announceEveryNonFiniteValue()
    {
        const Doing doing ("announcing NaN and +-inf on every parameter after the run");

        for (auto* parameter : processor.getParameters())
            for (const auto value : { nan, inf, -inf })
                parameter->setValueNotifyingHost (value);

        echoingHost.writeBackLastHeard();
        MessagePump::dispatchQueued();
    }

    void printSummary()
    {
        std::printf ("[ stress   ] %d s: %llu blocks, %zu autosaves, %zu saves and %d restores inside notifications, "
                     "%llu automation sets (%llu NaN, %llu +inf, %llu -inf), %d toggles, %d editors opened; restores:",
                     static_cast<int> (stressTime.count()), static_cast<unsigned long long> (audioThread.rounds.load()),
                     autosaves.count(), savesInNotifications.count(), restoringHost.restoresDone(),
                     static_cast<unsigned long long> (automationThreads[0].rounds + automationThreads[1].rounds),
                     static_cast<unsigned long long> (setsOfKind[1].load()), static_cast<unsigned long long> (setsOfKind[2].load()),
                     static_cast<unsigned long long> (setsOfKind[3].load()), toggles, editorsOpened);

        for (const auto& [kind, count] : restoresOfKind)
            std::printf (" %d x %s;", count, kind.c_str());

        std::printf ("\n");
        std::fflush (stdout);
    }
};
} // namespace

// A host that misbehaves in every way at once: audio without pause, saves and restores (whole, cut
// short, damaged) on a host thread that holds the host's own lock to save, automation with NaN and
// infinities, the A/B switch and the editor on the message thread, and host listeners that save,
// restore, take the host's lock and write back what they hear inside the notification. Under
// ThreadSanitizer nothing may be reported; in every build nothing may hang (the watchdog ends the
// program) or crash, the audio stays finite, and every save restores into a fresh instance as saved.
TEST_F (HostStress, AudioStateAutomationSlotsAndEditorAllAtOnce)
{
    const ActingAs role (messageThread);
    const Watchdog watchdog (watchdogLimit, reportThreads (watchdogLimit, { &messageThread, &audioThread, &stateThread,
                                                                            &automationThreads[0], &automationThreads[1] }));

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::thread audio ([this] { runAudio(); });
    std::thread state ([this] { runHostState(); });
    std::thread automation1 ([this] { runAutomation (automationThreads[0], 5); });
    std::thread automation2 ([this] { runAutomation (automationThreads[1], 6); });

    runMessageThread (Clock::now() + stressTime);
    running = false;

    {
        const Doing doing ("waiting for the other threads to end");

        for (auto* thread : { &audio, &state, &automation1, &automation2 })
            thread->join();
    }

    announceEveryNonFiniteValue();
    printSummary();

    EXPECT_TRUE (audioThread.rounds > 0 && autosaves.count() > 0 && savesInNotifications.count() > 0
                 && restoringHost.restoresDone() > 0 && setsOfKind[1] > 0 && toggles > 0 && editorsOpened > 0)
        << "a part of the host did not get to run";

    EXPECT_EQ (nonFiniteBlocks, 0) << "first: " << firstNonFiniteBlock;
    EXPECT_TRUE (everythingInRange (processor));

    for (const auto* host : hostListeners)
        for (size_t i = 0; i < numParameters; ++i)
            EXPECT_TRUE (std::isfinite (host->lastHeard (i)))
                << host->name << " heard " << host->lastHeard (i) << " last for " << ParameterTestHelpers::hostOrder[i];

    const Doing doing ("restoring the saves into fresh instances");
    auto saves = autosaves.sample();

    for (auto& entry : savesInNotifications.sample())
        saves.push_back (std::move (entry));

    saves.push_back ({ save (processor), "the last save" });

    for (const auto& [block, origin] : saves)
    {
        const auto differences = differencesAfterRestore (block);
        EXPECT_TRUE (differences.isEmpty()) << origin << ": " << differences.joinIntoString ("; ");
    }
}
