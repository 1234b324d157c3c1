#include "../ParameterTestHelpers.h"
#include "engine/FiniteParameter.h"
#include "engine/TamskAudioProcessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include <vector>

using namespace ParameterTestHelpers;

namespace
{
const auto notANumber = std::numeric_limits<float>::quiet_NaN();
const auto infinity = std::numeric_limits<float>::infinity();

// A host as JUCE's plug-in clients are one: a processor listener added once the processor exists.
// It records every value it hears; react, when set, runs inside each notification.
class HostListener final : public juce::AudioProcessorListener
{
public:
    explicit HostListener (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostListener() override { processor.removeListener (this); }

    std::vector<float> heard (int index) const
    {
        const auto found = heardValues.find (index);
        return found != heardValues.end() ? found->second : std::vector<float> {};
    }

    float lastHeard (int index) const { return heard (index).back(); }

    std::function<void (int index, float value)> react;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        heardValues[index].push_back (value);

        if (react)
            react (index, value);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::map<int, std::vector<float>> heardValues;
};

juce::AudioProcessorParameter& byIndex (TamskAudioProcessor& p, int index)
{
    return *p.getParameters()[index];
}

float lastFiniteValue (TamskAudioProcessor& p, const char* id)
{
    return dynamic_cast<const LastFiniteValue&> (param (p, id)).getLastFiniteValue();
}

// A legal value of the parameter away from its default, so that a restore to the default shows.
float startingValue (juce::RangedAudioParameter& parameter)
{
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (parameter.getDefaultValue() < 0.5f ? 0.75f : 0.25f));
}

testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return testing::AssertionFailure() << "channel " << ch << ", sample " << i << ": " << a.getSample (ch, i)
                                                   << " != " << b.getSample (ch, i);
    return testing::AssertionSuccess();
}

bool sameValue (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || a == b;
}

// Counts the non-finite values announced for one parameter: a parameter listener added last, so
// JUCE calls it before any other. It also keeps, per thread, how many non-finite announcements
// came one after the other without a finite one between (one, when each is taken back at once);
// should that reach runawayLength it ends the loop by announcing a finite value, so that a runaway
// restore shows in the counts instead of overflowing the stack.
class NonFiniteCounter final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit NonFiniteCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~NonFiniteCounter() override { parameter.removeListener (this); }

    std::atomic<int> nonFinite { 0 };
    std::atomic<int> longestRun { 0 };

private:
    static constexpr int runawayLength = 16;

    void parameterValueChanged (int, float value) override
    {
        if (std::isfinite (value))
        {
            run = 0;
            return;
        }

        ++nonFinite;
        ++run;
        for (auto longest = longestRun.load(); run > longest && ! longestRun.compare_exchange_weak (longest, run);)
        {
        }

        if (run == runawayLength)
        {
            parameter.setValue (0.5f);
            parameter.sendValueChangedMessageToListeners (0.5f);
        }
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    static inline thread_local int run = 0;
};
} // namespace

// A NaN or an infinity announced for any parameter: the host hears it, then the last finite value,
// in that order and nothing else. The parameter and the raw value the audio thread reads hold the
// last finite value already when the host hears the bad one, and end on it.
TEST (NonFiniteValue, EveryListenerHearsTheLastFiniteValueLast)
{
    for (const auto* id : hostOrder)
        for (const auto bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (juce::String (id) + " <- " + juce::String (bad));
            TamskAudioProcessor p;
            auto& parameter = param (p, id);
            const auto start = startingValue (parameter);
            parameter.setValueNotifyingHost (start);
            const auto before = parameter.getValue();
            const auto rawBefore = p.parameters.getRawParameterValue (id)->load();

            HostListener host (p);
            std::vector<float> heldWhileBadHeard, rawWhileBadHeard;
            host.react = [&] (int, float value) {
                if (! std::isfinite (value))
                {
                    heldWhileBadHeard.push_back (parameter.getValue());
                    rawWhileBadHeard.push_back (p.parameters.getRawParameterValue (id)->load());
                }
            };
            parameter.setValueNotifyingHost (bad);

            EXPECT_THAT (host.heard (hostIndex (id)), testing::ElementsAre (testing::NanSensitiveFloatEq (bad), testing::Eq (start)));
            EXPECT_THAT (heldWhileBadHeard, testing::ElementsAre (before));
            EXPECT_THAT (rawWhileBadHeard, testing::ElementsAre (rawBefore));
            EXPECT_EQ (parameter.getValue(), before);
            EXPECT_EQ (p.parameters.getRawParameterValue (id)->load(), rawBefore);
            EXPECT_EQ (lastFiniteValue (p, id), start);
        }
}

// Hosts that answer a change with the value they heard: one writes it back once the call has
// returned, one echoes it at once from inside its notification (not into its own notifications).
// Both settle on the last finite value at once.
TEST (NonFiniteValue, HostsThatWriteBackWhatTheyHeardSettleAtOnce)
{
    for (const auto* id : { "release", "ratio", "softKnee" })
        for (const auto bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (juce::String (id) + " <- " + juce::String (bad));
            const auto index = hostIndex (id);

            {
                TamskAudioProcessor p;
                auto& parameter = param (p, id);
                const auto start = startingValue (parameter);
                parameter.setValueNotifyingHost (start);
                const auto before = parameter.getValue();
                HostListener host (p);
                parameter.setValueNotifyingHost (bad);

                // A round: write back the last value heard; settled when that is again what it hears last.
                auto rounds = 1;
                for (; rounds <= 10; ++rounds)
                {
                    const auto written = host.lastHeard (index);
                    byIndex (p, index).setValueNotifyingHost (written);

                    if (sameValue (host.lastHeard (index), written))
                        break;
                }

                EXPECT_EQ (rounds, 1);
                EXPECT_EQ (host.lastHeard (index), start);
                EXPECT_EQ (parameter.getValue(), before);
            }

            {
                TamskAudioProcessor p;
                auto& parameter = param (p, id);
                const auto start = startingValue (parameter);
                parameter.setValueNotifyingHost (start);
                const auto before = parameter.getValue();
                const auto rawBefore = p.parameters.getRawParameterValue (id)->load();

                HostListener host (p);
                auto echoing = false;
                host.react = [&] (int i, float value) {
                    if (echoing)
                        return;
                    const juce::ScopedValueSetter<bool> inEcho (echoing, true);
                    byIndex (p, i).setValueNotifyingHost (value);
                };
                parameter.setValueNotifyingHost (bad);

                EXPECT_EQ (host.lastHeard (index), start);
                EXPECT_EQ (parameter.getValue(), before);
                EXPECT_EQ (p.parameters.getRawParameterValue (id)->load(), rawBefore);
            }
        }
}

// Another thread can store NaN between a finite change and its announcement (and a switch keeps an
// infinity as it comes), so the parameter can hold a non-finite value while a finite one is
// announced. That announcement stores its value again, and the answer to the bad value's
// announcement that follows announces the value held: one non-finite announcement, no answer to an
// answer, and the parameter, its raw value and its last finite value on the finite value.
TEST (NonFiniteValue, AFiniteChangeRacingABadOneLeavesAFiniteFallback)
{
    struct Case
    {
        const char* id;
        float bad;
    };
    for (const auto& c : { Case { "attack", notANumber }, Case { "ratio", notANumber }, Case { "power", infinity }, Case { "limit", -infinity },
                           Case { "softKnee", notANumber } })
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.bad));
        TamskAudioProcessor p;
        auto& ranged = param (p, c.id);
        juce::AudioProcessorParameter& parameter = ranged;
        const auto value = ranged.convertTo0to1 (ranged.convertFrom0to1 (0.25f));
        NonFiniteCounter counter (parameter);

        // Thread one stores the value, thread two stores the bad value, then each announces its own.
        parameter.setValue (value);
        parameter.setValue (c.bad);
        parameter.sendValueChangedMessageToListeners (value);
        EXPECT_EQ (lastFiniteValue (p, c.id), value);

        parameter.sendValueChangedMessageToListeners (c.bad);

        EXPECT_EQ (counter.nonFinite.load(), 1);
        EXPECT_EQ (counter.longestRun.load(), 1);
        EXPECT_EQ (parameter.getValue(), value);
        EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), ranged.convertFrom0to1 (value));
        EXPECT_EQ (lastFiniteValue (p, c.id), value);
    }
}

// Automation threads setting a parameter to finite and non-finite values at once: every non-finite
// value announced is one a thread set (a restore never announces one), and the parameter, its raw
// value and its last finite value end finite.
TEST (NonFiniteValue, ThreadsMixingBadAndFiniteValuesNeverSetOffARestoreLoop)
{
    for (const auto* id : { "attack", "power" })
    {
        SCOPED_TRACE (id);
        TamskAudioProcessor p;
        auto& parameter = param (p, id);
        NonFiniteCounter counter (parameter);

        constexpr int numThreads = 3;
        constexpr int setsPerThread = 600;
        std::atomic<int> badSets { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&, t] {
                const float values[] = { notANumber, 0.2f, infinity, 0.9f, -infinity, static_cast<float> (t) / numThreads };

                for (int i = 0; i < setsPerThread; ++i)
                {
                    const auto value = values[static_cast<size_t> (i + t) % std::size (values)];
                    badSets += std::isfinite (value) ? 0 : 1;
                    parameter.setValueNotifyingHost (value);
                }
            });

        for (auto& thread : threads)
            thread.join();

        EXPECT_EQ (counter.nonFinite.load(), badSets.load());
        EXPECT_EQ (counter.longestRun.load(), 1);
        EXPECT_TRUE (std::isfinite (parameter.getValue()));
        EXPECT_TRUE (std::isfinite (p.parameters.getRawParameterValue (id)->load()));
        EXPECT_TRUE (std::isfinite (lastFiniteValue (p, id)));
    }
}

// The audio thread can run a block at any moment, also while a bad value is being announced and
// before the processor has taken it back. A block run from inside that announcement (by a host
// listener, which JUCE tells after the parameter state but before the restore) renders exactly
// what the last finite value renders: JUCE's own conversions of a bad value (NaN to the first
// choice, an infinity to an end of the range or a switch's state) never reach the block.
TEST (NonFiniteValue, ABlockRunWhileABadValueIsAnnouncedRendersTheLastFiniteValue)
{
    constexpr int blockSize = 256;
    const auto signal = [] (int n, int ch) {
        return 0.6f * static_cast<float> (std::sin (0.031 * n + ch)) * (((n / 3000) % 2) == 0 ? 1.0f : 0.2f);
    };
    const auto fill = [&] (juce::AudioBuffer<float>& b, int block) {
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, signal (block * blockSize + i, ch));
    };

    for (const auto* id : hostOrder)
        for (const auto bad : { notANumber, infinity, -infinity })
        {
            SCOPED_TRACE (juce::String (id) + " <- " + juce::String (bad));
            TamskAudioProcessor seen, plain;

            for (auto* p : { &seen, &plain })
            {
                // Busy settings, so that every parameter is heard; then the parameter's own value.
                setPlain (*p, "inputDrive", 12.0f);
                setPlain (*p, "colour", 40.0f);
                setPlain (*p, "scBoostCut", 6.0f);
                setPlain (*p, "clipStageOn", 1.0f);
                setPlain (*p, "clipDrive", 6.0f);
                auto& parameter = param (*p, id);
                parameter.setValueNotifyingHost (startingValue (parameter));
                p->prepareToPlay (48000.0, blockSize);
            }

            juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
            juce::MidiBuffer midi;
            HostListener host (seen);
            auto blocksRunInside = 0;
            host.react = [&] (int, float value) {
                if (std::isfinite (value))
                    return;
                fill (a, 1);
                seen.processBlock (a, midi);
                ++blocksRunInside;
            };

            for (int block = 0; block < 4; ++block)
            {
                if (block == 1)
                    param (seen, id).setValueNotifyingHost (bad);
                else
                {
                    fill (a, block);
                    seen.processBlock (a, midi);
                }

                fill (b, block);
                plain.processBlock (b, midi);

                EXPECT_TRUE (sameSamples (a, b)) << "block " << block;
            }

            EXPECT_EQ (blocksRunInside, 1);
        }
}

namespace
{
// A legal value of the parameter away from `from`, and from both ends of the range and the first
// choice (what the parameter classes keep for a NaN or an infinity).
float otherValue (juce::RangedAudioParameter& parameter, float from)
{
    return parameter.convertTo0to1 (parameter.convertFrom0to1 (from < 0.5f ? 0.7f : 0.3f));
}

// A parameter listener the test adds, so JUCE tells it before the parameter's own listener and the
// parameter state; react runs inside each notification.
struct EarlyListener final : juce::AudioProcessorParameter::Listener
{
    explicit EarlyListener (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~EarlyListener() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override
    {
        if (react)
            react (value);
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<void (float)> react;
};

// Waits (a few seconds at most) until the parameter holds the value.
bool waitUntilHeld (const juce::AudioProcessorParameter& parameter, float value)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (parameter.getValue() != value)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }

    return true;
}
} // namespace

// While one thread announces a NaN or an infinity, another sets a finite value with
// setValueNotifyingHost: its store lands during the announcement, and its own announcement waits
// for that one to end (JUCE announces one parameter's changes one at a time). The finite value
// stands, wherever in the announcement the store lands: before the parameter's own listener has
// looked (a listener added later is told first) or while the host hears the bad value. The
// parameter, the raw value the audio thread reads, its last finite value and the last value the
// host hears all end on it.
TEST (NonFiniteValue, AFiniteValueSetWhileABadOneIsAnnouncedStands)
{
    struct Case
    {
        const char* id;
        float bad;
    };
    // clang-format off
    const Case cases[] = { { "attack", notANumber }, { "attack", infinity }, { "output", -infinity }, { "ratio", notANumber },
                           { "ratio", infinity },    { "limit", notANumber }, { "limit", -infinity },   { "power", infinity } };
    // clang-format on

    for (const auto& c : cases)
        for (const auto storeAmongTheHosts : { false, true })
        {
            SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.bad)
                          + (storeAmongTheHosts ? ", stored while the host hears it" : ", stored before the parameter looks"));
            TamskAudioProcessor p;
            auto& parameter = param (p, c.id);
            parameter.setValueNotifyingHost (startingValue (parameter));
            const auto other = otherValue (parameter, parameter.getValue());

            HostListener host (p);
            EarlyListener early (parameter);
            std::thread otherThread;
            auto stored = false;

            const auto setOnAnotherThread = [&] (float heard) {
                if (std::isfinite (heard) || otherThread.joinable())
                    return;
                otherThread = std::thread ([&] { parameter.setValueNotifyingHost (other); });
                stored = waitUntilHeld (parameter, other);
            };

            if (storeAmongTheHosts)
                host.react = [&] (int, float heard) { setOnAnotherThread (heard); };
            else
                early.react = setOnAnotherThread;

            parameter.setValueNotifyingHost (c.bad);
            ASSERT_TRUE (otherThread.joinable());
            otherThread.join();
            host.react = nullptr;
            early.react = nullptr;

            EXPECT_TRUE (stored);
            EXPECT_EQ (parameter.getValue(), other);
            EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), parameter.convertFrom0to1 (other));
            EXPECT_EQ (lastFiniteValue (p, c.id), other);
            EXPECT_EQ (host.lastHeard (hostIndex (c.id)), other);
        }
}

// A value stored with setValue alone (announcing nothing, as JUCE's setValue is) by another thread
// between a finite value's store and its announcement. A NaN or a switch's infinity there is
// replaced by the announced value: after the announcement neither the parameter nor the raw value
// holds it. A finite value there stands, as it would in JUCE's own classes: an announcement never
// writes its value over a finite one stored meanwhile.
TEST (NonFiniteValue, AValueStoredAloneAheadOfAFiniteAnnouncement)
{
    struct Case
    {
        const char* id;
        float storedAlone;
    };
    // clang-format off
    const Case cases[] = { { "attack", notANumber }, { "output", notANumber }, { "power", notANumber },
                           { "clipStageOn", infinity }, { "limit", -infinity }, { "attack", 0.125f },
                           { "ratio", 0.875f }, { "power", 0.0f } };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.storedAlone));
        TamskAudioProcessor p;
        auto& parameter = param (p, c.id);
        const auto announced = otherValue (parameter, parameter.getValue());
        HostListener host (p);

        juce::AudioProcessorParameter& asParameter = parameter;
        asParameter.setValue (announced);
        asParameter.setValue (c.storedAlone);
        asParameter.sendValueChangedMessageToListeners (announced);

        const auto expected = std::isfinite (c.storedAlone) ? parameter.convertTo0to1 (parameter.convertFrom0to1 (c.storedAlone)) : announced;
        EXPECT_EQ (parameter.getValue(), expected);
        EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), parameter.convertFrom0to1 (expected));
        EXPECT_EQ (host.lastHeard (hostIndex (c.id)), announced);
    }
}

// A non-finite value stored with setValue alone, not yet announced (some hosting layers store first
// and announce later), then a restore of a state whose value for the parameter is the parameter's last
// finite value. The non-finite value differs from every value a state gives, so the restore stores
// the state's value: when it returns the parameter holds it, the host has heard it, and the raw value
// the audio thread reads follows it.
TEST (NonFiniteValue, ARestoreReplacesANonFiniteValueStoredAlone)
{
    struct Case
    {
        const char* id;
        float storedAlone;
    };
    // clang-format off
    const Case cases[] = { { "attack", notANumber }, { "output", notANumber }, { "limit", notANumber }, { "power", notANumber },
                           { "limit", infinity },    { "power", -infinity } };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.storedAlone));
        TamskAudioProcessor p;
        auto& parameter = param (p, c.id);
        parameter.setValueNotifyingHost (startingValue (parameter));
        const auto value = parameter.getValue();
        juce::MemoryBlock state;
        p.getStateInformation (state);

        HostListener host (p);
        static_cast<juce::AudioProcessorParameter&> (parameter).setValue (c.storedAlone);
        p.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        EXPECT_EQ (parameter.getValue(), value);
        EXPECT_EQ (p.parameters.getRawParameterValue (c.id)->load(), parameter.convertFrom0to1 (value));
        EXPECT_THAT (host.heard (hostIndex (c.id)), testing::ElementsAre (value));
    }
}

// A NaN stored with setValue alone while the host hears a bad value: the restore that follows
// leaves the parameter and its raw value finite, on the last finite value.
TEST (NonFiniteValue, ANaNStoredAloneWhileABadValueIsAnnouncedIsRestoredToo)
{
    for (const auto* id : { "attack", "limit" })
    {
        SCOPED_TRACE (id);
        TamskAudioProcessor p;
        auto& parameter = param (p, id);
        parameter.setValueNotifyingHost (startingValue (parameter));
        const auto before = parameter.getValue();
        const auto rawBefore = p.parameters.getRawParameterValue (id)->load();

        HostListener host (p);
        host.react = [&] (int, float heard) {
            if (! std::isfinite (heard))
                static_cast<juce::AudioProcessorParameter&> (parameter).setValue (notANumber);
        };
        parameter.setValueNotifyingHost (infinity);
        host.react = nullptr;

        EXPECT_EQ (parameter.getValue(), before);
        EXPECT_EQ (p.parameters.getRawParameterValue (id)->load(), rawBefore);
        EXPECT_EQ (host.lastHeard (hostIndex (id)), before);
    }
}

// What stands in for a non-finite value (in a save, and in the processor's own announcement that
// takes a bad value back) is a normalised value, within 0 to 1, also after a host handed the
// parameter one outside that range.
TEST (NonFiniteValue, TheFiniteValueStandingInIsWithinTheNormalisedRange)
{
    struct Case
    {
        const char* id;
        float handed;
    };
    for (const auto& c : { Case { "attack", 1.5f }, Case { "output", -0.5f }, Case { "limit", 3.0f } })
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.handed));
        TamskAudioProcessor p;
        auto& parameter = param (p, c.id);
        juce::AudioProcessorParameter& asParameter = parameter;
        parameter.setValueNotifyingHost (c.handed);
        const auto expected = juce::jlimit (0.0f, 1.0f, c.handed);

        asParameter.setValue (notANumber);
        EXPECT_EQ (finiteValueOf (parameter), expected);

        // The processor's restore, when the parameter holds NaN again by the time it announces.
        HostListener host (p);
        host.react = [&] (int, float heard) {
            if (! std::isfinite (heard))
                asParameter.setValue (notANumber);
        };
        parameter.setValueNotifyingHost (notANumber);
        host.react = nullptr;

        EXPECT_EQ (host.lastHeard (hostIndex (c.id)), expected);
        EXPECT_TRUE (std::isfinite (parameter.getValue()));
    }
}

// The processor's restore looks each parameter up by its index and takes its last finite value
// without a check: every parameter keeps one.
TEST (NonFiniteValue, EveryParameterKeepsItsLastFiniteValue)
{
    TamskAudioProcessor p;
    ASSERT_EQ (p.getParameters().size(), static_cast<int> (hostOrder.size()));

    for (auto* parameter : p.getParameters())
        EXPECT_NE (dynamic_cast<LastFiniteValue*> (parameter), nullptr) << parameter->getName (100);
}
