#pragma once

#include "../ParameterTestHelpers.h"
#include "../Watchdog.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

// The parts of a host that misbehaves, for the host stress test: what each thread is doing and a
// watchdog that reports it when something hangs, the states the host keeps, and the listeners
// through which the host hears parameter changes and answers them inside the notification.
namespace HostStress
{
inline constexpr size_t numParameters = ParameterTestHelpers::hostOrder.size();

// What one thread of the test is doing, for the watchdog's report. Only string literals go in.
struct ThreadStatus
{
    explicit ThreadStatus (const char* threadName) : name (threadName) {}

    const char* const name;
    std::atomic<const char*> doing { "not started" };
    std::atomic<std::uint64_t> rounds { 0 };
};

// The status of the thread running this code, so that a host listener can say what it does on
// whichever thread called it.
inline thread_local ThreadStatus* currentThread = nullptr;

// Makes a status the current thread's for a scope (a whole thread body, or the test's own body).
class ActingAs
{
public:
    explicit ActingAs (ThreadStatus& status)
    {
        currentThread = &status;
        status.doing = "running";
    }
    ~ActingAs() { currentThread = nullptr; }

    JUCE_DECLARE_NON_COPYABLE (ActingAs)
};

// Says what the current thread does for a scope, then puts back what it did before.
class Doing
{
public:
    explicit Doing (const char* what)
        : previous (currentThread != nullptr ? currentThread->doing.exchange (what) : nullptr)
    {
    }

    ~Doing()
    {
        if (currentThread != nullptr)
            currentThread->doing = previous;
    }

private:
    const char* previous;

    JUCE_DECLARE_NON_COPYABLE (Doing)
};

// Writes what every thread was doing, for a watchdog (Watchdog.h) to say when the test hangs.
inline std::function<void()> reportThreads (std::chrono::seconds limit, std::vector<const ThreadStatus*> threads)
{
    return [limit, threads] {
        std::fprintf (stderr, "\nHost stress test: not finished after %d s, so a thread is stuck. What each was doing:\n",
                      static_cast<int> (limit.count()));

        for (const auto* status : threads)
            std::fprintf (stderr, "  %-13s %s (after %llu rounds)\n", status->name, status->doing.load(),
                          static_cast<unsigned long long> (status->rounds.load()));
    };
}

// States the host saved, for the check that each restores into a fresh instance unchanged: a fair
// sample of all of them (each save has the same chance to be kept), and the last one.
class SavedStates
{
public:
    struct Entry
    {
        juce::MemoryBlock block;
        const char* origin;
    };

    SavedStates (size_t capacityToUse, unsigned seed) : capacity (capacityToUse), random (seed) {}

    void add (const juce::MemoryBlock& block, const char* origin)
    {
        const std::lock_guard lock (mutex);
        latestBlock = block;
        ++seen;

        if (kept.size() < capacity)
            kept.push_back ({ block, origin });
        else if (const auto slot = std::uniform_int_distribution<size_t> (0, seen - 1) (random); slot < capacity)
            kept[slot] = { block, origin };
    }

    juce::MemoryBlock latest() const
    {
        const std::lock_guard lock (mutex);
        return latestBlock;
    }

    size_t count() const
    {
        const std::lock_guard lock (mutex);
        return seen;
    }

    std::vector<Entry> sample() const
    {
        const std::lock_guard lock (mutex);
        return kept;
    }

private:
    const size_t capacity;
    mutable std::mutex mutex; // taken inside notifications too: nothing else is locked while it is held
    std::mt19937 random;
    std::vector<Entry> kept;
    juce::MemoryBlock latestBlock;
    size_t seen = 0;
};

// Set while the host itself calls into the plug-in on this thread (a restore, an echo, a write-back).
// Like JUCE's VST3 wrapper during the host's own calls, the host then takes no notice of what it
// hears back, which also keeps its answers from answering themselves.
inline thread_local int hostIsCalling = 0;

struct HostCalling
{
    HostCalling() { ++hostIsCalling; }
    ~HostCalling() { --hostIsCalling; }
};

// One of the host's listeners, added after the processor was built, as a host's wrapper is. It
// keeps the last value it heard for every parameter and answers what it hears.
class HostListener : public juce::AudioProcessorListener
{
public:
    HostListener (const char* roleName, juce::AudioProcessor& processorToUse)
        : name (roleName), processor (processorToUse)
    {
        processor.addListener (this);
    }

    ~HostListener() override { processor.removeListener (this); }

    float lastHeard (size_t parameterIndex) const { return heard[parameterIndex].load(); }

    const char* const name;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float value) final
    {
        heard[static_cast<size_t> (parameterIndex)].store (value);

        if (hostIsCalling == 0)
            answer (*processor.getParameters()[parameterIndex], value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

protected:
    virtual void answer (juce::AudioProcessorParameter& parameter, float value) = 0;

    juce::AudioProcessor& processor;

private:
    std::array<std::atomic<float>, numParameters> heard {};
};

// Writes what it hears straight back, as a host that records automation and plays it back does.
// Later, on the message thread, it writes back once more every value it heard last that the
// plug-in does not hold: with a finite last value that settles at once.
class EchoingHost final : public HostListener
{
public:
    explicit EchoingHost (juce::AudioProcessor& p) : HostListener ("echoing host", p) {}

    void writeBackLastHeard()
    {
        const HostCalling calling;
        const auto& parameters = processor.getParameters();

        for (size_t i = 0; i < numParameters; ++i)
        {
            auto* parameter = parameters[static_cast<int> (i)];
            const auto value = lastHeard (i);

            if (! juce::exactlyEqual (parameter->getValue(), value))
                parameter->setValueNotifyingHost (value);
        }
    }

private:
    void answer (juce::AudioProcessorParameter& parameter, float value) override
    {
        const HostCalling calling;
        const Doing doing ("echoing host: writing back what it heard (setValueNotifyingHost)");
        parameter.setValueNotifyingHost (value);
    }
};

// Takes the host's own lock to note each change, as a host's project model does; the host's
// autosave thread holds the same lock while it saves. So a save must not wait for a lock under which
// the plug-in announces a change. A save takes only the processor's A/B lock, never held while a
// value is announced, and writes the processor's own copy of the parameter tree; restores use that
// copy too. Neither takes the lock of JUCE's AudioProcessorValueTreeState, which that class still
// takes while it is built (and the processor's constructor, copying its tree, takes it) and in its
// timer's flush of the parameter values into its own tree, which announces nothing.
class LockingHost final : public HostListener
{
public:
    LockingHost (juce::AudioProcessor& p, std::mutex& hostLockToUse) : HostListener ("locking host", p), hostLock (hostLockToUse) {}

private:
    void answer (juce::AudioProcessorParameter& parameter, float value) override
    {
        const Doing doing ("locking host: waiting for the host lock inside a notification");
        const std::lock_guard lock (hostLock);
        noted[static_cast<size_t> (parameter.getParameterIndex())] = value;
    }

    std::mutex& hostLock;
    std::array<float, numParameters> noted {}; // guarded by hostLock
};

// Saves inside a notification, one in saveEvery, as a host that snapshots its project on a change.
class SavingHost final : public HostListener
{
public:
    static constexpr int saveEvery = 16;

    SavingHost (juce::AudioProcessor& p, SavedStates& savesToUse) : HostListener ("saving host", p), saves (savesToUse) {}

private:
    void answer (juce::AudioProcessorParameter&, float) override
    {
        if (++notifications % saveEvery != 0)
            return;

        const Doing doing ("saving host: getStateInformation inside a notification");
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        saves.add (block, "saved inside a notification");
    }

    SavedStates& saves;
    std::atomic<int> notifications { 0 };
};

// Restores the last state saved inside a notification, inside a notification (a host's undo), one
// in restoreEvery. It answers one parameter only: JUCE holds a parameter's listener lock while it
// notifies, and a restore sets the other parameters under it, so restores inside notifications of
// two parameters would take those locks in both orders, which ThreadSanitizer reports whatever the
// plug-in does. The parameter is the one the A/B switch applies first, so a restore also lands in
// the middle of a switch.
class RestoringHost final : public HostListener
{
public:
    static constexpr int restoreEvery = 4;

    RestoringHost (juce::AudioProcessor& p, const SavedStates& savesToUse, int parameterIndexToAnswer)
        : HostListener ("restoring host", p), saves (savesToUse), parameterIndex (parameterIndexToAnswer)
    {
    }

    int restoresDone() const { return restores.load(); }

private:
    void answer (juce::AudioProcessorParameter& parameter, float) override
    {
        if (parameter.getParameterIndex() != parameterIndex || ++notifications % restoreEvery != 0)
            return;

        const auto block = saves.latest();

        if (block.isEmpty())
            return;

        const HostCalling calling;
        const Doing doing ("restoring host: setStateInformation inside a notification");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        ++restores;
    }

    const SavedStates& saves;
    const int parameterIndex;
    std::atomic<int> notifications { 0 }, restores { 0 };
};
} // namespace HostStress
