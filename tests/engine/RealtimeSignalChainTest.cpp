// The audio path's real-time promise: no block allocates or takes a mutex, the first one after a
// preparation included, whatever the parameters do between blocks. This program replaces the
// allocation functions and pthread_mutex_lock to count what the calling thread does.

#include "SignalChainReference.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <typeinfo>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VORLAK_COUNT_MALLOC 0 // the sanitizer owns malloc: count at operator new only
#else
#define VORLAK_COUNT_MALLOC 1 // count malloc itself, which also sees JUCE's HeapBlock
#endif

namespace
{
// Only the test's own thread is counted: JUCE's timer thread may allocate at any time.
thread_local bool counting = false;
std::atomic<int> allocations { 0 };
std::atomic<int> mutexLocks { 0 };

void countAllocation() noexcept
{
    if (counting)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void* allocate (std::size_t size, std::size_t alignment) noexcept
{
#if ! VORLAK_COUNT_MALLOC
    countAllocation();
#endif

    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size == 0 ? 1 : size);
    else if (posix_memalign (&p, alignment, size == 0 ? 1 : size) != 0)
        p = nullptr;

    return p;
}

void* allocateOrAbort (std::size_t size, std::size_t alignment = 0)
{
    if (auto* p = allocate (size, alignment))
        return p;

    std::abort(); // out of memory in a test: nothing to recover
}

template <typename Function>
Function nextDefinitionOf (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

void* operator new (std::size_t size) { return allocateOrAbort (size); }
void* operator new[] (std::size_t size) { return allocateOrAbort (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateOrAbort (size, static_cast<std::size_t> (a)); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateOrAbort (size, static_cast<std::size_t> (a)); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocate (size, 0); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if VORLAK_COUNT_MALLOC
// glibc lets a program replace malloc; these forward to glibc's own allocator.
extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}
void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}
void* realloc (void* p, size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}
void* memalign (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}
void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}
void free (void* p) { __libc_free (p); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    auto* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
}
#endif

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    static const auto next = nextDefinitionOf<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    if (counting)
        mutexLocks.fetch_add (1, std::memory_order_relaxed);
    return next (mutex);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const auto next = nextDefinitionOf<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    if (counting)
        mutexLocks.fetch_add (1, std::memory_order_relaxed);
    return next (mutex);
}

namespace
{
using SignalChainReference::Settings;
namespace ref = SignalChainReference;

struct Counts
{
    int allocations = 0;
    int mutexLocks = 0;

    Counts& operator+= (const Counts& other)
    {
        allocations += other.allocations;
        mutexLocks += other.mutexLocks;
        return *this;
    }
};

template <typename Function>
Counts countDuring (Function&& f)
{
    allocations = 0;
    mutexLocks = 0;
    counting = true;
    f();
    counting = false;
    return { allocations.load(), mutexLocks.load() };
}

using ParameterTestHelpers::setRaw;

// Every stage on and both detector filters in the chain.
Settings everyStage()
{
    Settings s;
    s.scCutoff = 150.0f;
    s.scBoostCut = 6.0f;
    s.colour = 50.0f;
    s.clipStageOn = true;
    s.softKnee = true;
    return s;
}

// A processor, a stereo buffer and a signal that runs on from block to block.
struct Rig
{
    TamskAudioProcessor p;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    ref::Signal signal = ref::bursts (48000.0, 1.5f);
    int position = 0;

    // Fills the next numSamples (outside the count), then counts one processBlock.
    Counts block (int numSamples)
    {
        buffer.setSize (2, numSamples, false, false, true);
        ref::fill (buffer, signal, position);
        position += numSamples;
        return countDuring ([&] { p.processBlock (buffer, midi); });
    }
};
} // namespace

TEST (RealtimeSignalChain, CountersSeeAllocationsAndLocks)
{
    std::mutex mutex;
    const auto counts = countDuring ([&] {
        auto* p = new int (3);
        delete p;
        const std::lock_guard<std::mutex> lock (mutex);
        const juce::CriticalSection section;
        const juce::ScopedLock scoped (section);
    });

    EXPECT_EQ (counts.allocations, 1);
    EXPECT_EQ (counts.mutexLocks, 2);
}

TEST (RealtimeSignalChain, FirstBlockAfterPreparationNeitherAllocatesNorLocks)
{
    using Layout = juce::AudioProcessor::BusesLayout;
    auto layoutOf = [] (const juce::AudioChannelSet& set) {
        Layout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return layout;
    };

    // Each case brings the processor to a preparation; the block after it is counted.
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> prepare;
    };
    const Case cases[] = {
        { "first preparation", [] (Rig& r) { r.p.prepareToPlay (48000.0, 512); } },
        { "first preparation, filters switched on by the first block",
          [] (Rig& r) {
              ref::apply (r.p, {});
              r.p.prepareToPlay (48000.0, 512);
              ref::apply (r.p, everyStage());
          } },
        { "preparing again at another rate",
          [] (Rig& r) {
              r.p.prepareToPlay (48000.0, 512);
              r.block (512);
              r.p.prepareToPlay (96000.0, 512);
          } },
        { "records appended when the channels grow",
          [&] (Rig& r) {
              ASSERT_TRUE (r.p.setBusesLayout (layoutOf (juce::AudioChannelSet::mono())));
              r.p.prepareToPlay (44100.0, 512);
              ASSERT_TRUE (r.p.setBusesLayout (layoutOf (juce::AudioChannelSet::stereo())));
              r.p.prepareToPlay (44100.0, 512);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig r;
        ref::apply (r.p, everyStage());
        c.prepare (r);

        const auto first = r.block (512);
        EXPECT_EQ (first.allocations, 0);
        EXPECT_EQ (first.mutexLocks, 0);

        for (const auto& state : r.p.channelStates)
        {
            EXPECT_FALSE (state.sideChainEq.highPassBypassed) << "the filters ran in the counted block";
            EXPECT_FALSE (state.sideChainEq.peakFlat);
        }
    }
}

TEST (RealtimeSignalChain, SteadyStateBlocksNeitherAllocateNorLock)
{
    Rig r;
    auto& p = r.p;
    ref::apply (p, everyStage());
    p.prepareToPlay (48000.0, 512);
    r.block (512);

    // Everything but the side chain changes between blocks.
    const std::function<void (int)> changes[] = {
        [&] (int i) { setRaw (p, ParamIDs::ratio, static_cast<float> (i % 9)); },
        [&] (int i) { setRaw (p, ParamIDs::attack, 0.05f + static_cast<float> (i)); },
        [&] (int i) { setRaw (p, ParamIDs::release, 50.0f + 100.0f * static_cast<float> (i)); },
        [&] (int i) { setRaw (p, ParamIDs::inputDrive, static_cast<float> (i - 10)); },
        [&] (int i) { setRaw (p, ParamIDs::output, static_cast<float> (10 - i)); },
        [&] (int i) { setRaw (p, ParamIDs::colour, static_cast<float> (i * 5 % 100)); },
        [&] (int i) { setRaw (p, ParamIDs::clipDrive, static_cast<float> (i % 24)); },
        [&] (int i) { setRaw (p, ParamIDs::softKnee, static_cast<float> (i % 2)); },
        [&] (int i) { setRaw (p, ParamIDs::limit, static_cast<float> (i % 2)); },
        [&] (int i) { setRaw (p, ParamIDs::clipStageOn, static_cast<float> ((i / 2) % 2)); },
        [&] (int i) { setRaw (p, ParamIDs::power, i % 5 == 4 ? 0.0f : 1.0f); },
    };

    Counts total;
    for (int i = 0; i < 200; ++i)
    {
        changes[static_cast<size_t> (i) % std::size (changes)](i / 11);
        const auto numSamples = i % 17 == 0 ? 0 : 1 + (i * 97) % 512;
        r.buffer.setSize (2, numSamples, false, false, true);
        ref::fill (r.buffer, r.signal, r.position);
        r.position += numSamples;

        if (i == 100)
            r.buffer.setSample (0, numSamples / 2, std::numeric_limits<float>::quiet_NaN()); // recovery allocates nothing either

        total += countDuring ([&] { p.processBlock (r.buffer, r.midi); });
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.mutexLocks, 0);
}

namespace
{
// The product's parameters (identifiers, order, ranges, defaults, names and labels) made with
// JUCE's own classes, as a processor that adds nothing to them would have them.
juce::AudioProcessorValueTreeState::ParameterLayout plainJuceParameters()
{
    struct Float
    {
        const char* id;
        const char* name;
        float start, end, interval, skew, defaultValue;
        const char* label;
    };
    auto makeFloat = [] (const Float& f) -> std::unique_ptr<juce::RangedAudioParameter> {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { f.id, 1 }, f.name,
                                                            juce::NormalisableRange<float> (f.start, f.end, f.interval, f.skew),
                                                            f.defaultValue,
                                                            juce::AudioParameterFloatAttributes().withLabel (f.label));
    };
    auto makeBool = [] (const char* id, const char* name, bool defaultValue) -> std::unique_ptr<juce::RangedAudioParameter> {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
    };
    const juce::StringArray ratios { "1.1:1", "2.1:1", "3.1:1", "4.1:1", "6.1:1", "8.1:1", "10.1:1", "20.1:1", "VORLAK" };

    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.push_back (makeFloat ({ "inputDrive", "Input", -36.0f, 36.0f, 0.01f, 1.0f, -2.29f, "dB" }));
    params.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "ratio", 1 }, "Ratio", ratios, 4));
    params.push_back (makeFloat ({ "attack", "Attack", 0.05f, 40.0f, 0.001f, 0.3f, 5.618f, "ms" }));
    params.push_back (makeFloat ({ "release", "Release", 50.0f, 3000.0f, 0.1f, 0.3f, 254.0f, "ms" }));
    params.push_back (makeFloat ({ "output", "Output", -36.0f, 36.0f, 0.01f, 1.0f, 6.21f, "dB" }));
    params.push_back (makeFloat ({ "colour", "Colour", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%" }));
    params.push_back (makeFloat ({ "clipDrive", "Clip Drive", 0.0f, 24.0f, 0.01f, 1.0f, 0.0f, "dB" }));
    params.push_back (makeBool ("clipStageOn", "Clip Stage", false));
    params.push_back (makeBool ("softKnee", "Soft", false));
    params.push_back (makeFloat ({ "scCutoff", "Cutoff", 20.0f, 640.0f, 0.1f, 0.35f, 20.0f, "Hz" }));
    params.push_back (makeFloat ({ "scBoostCut", "Boost/Cut", -18.0f, 18.0f, 0.01f, 1.0f, 0.0f, "dB" }));
    params.push_back (makeFloat ({ "scFrequency", "Frequency", 40.0f, 12000.0f, 1.0f, 0.3f, 650.0f, "Hz" }));
    params.push_back (makeFloat ({ "scBandwidth", "BW", 0.1f, 5.4f, 0.01f, 1.0f, 1.8f, "oct" }));
    params.push_back (makeBool ("power", "Power", true));
    params.push_back (makeBool ("limit", "Limit", false));
    return { params.begin(), params.end() };
}

// A processor whose parameters are JUCE's plain classes in a value tree state, and that has no
// code of ours: what JUCE itself does when one of those parameters is set.
struct BareProcessor final : juce::AudioProcessor
{
    juce::AudioProcessorValueTreeState parameters { *this, nullptr, "PARAMETERS", plainJuceParameters() };

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// How a new side-chain value reaches the processor between two blocks, on the thread that runs
// them. JUCE's VST3 client applies automation with setValueNotifyingHost inside its process call.
enum class Delivery
{
    notifyingHost, // setValueNotifyingHost
    setThenNotify, // setValue, then sendValueChangedMessageToListeners
    rawValue       // a store into the raw value the chain reads; nothing else runs
};

void deliver (Delivery how, juce::AudioProcessorValueTreeState& state, const char* id, float plainValue)
{
    if (how == Delivery::rawValue)
    {
        state.getRawParameterValue (id)->store (plainValue);
        return;
    }

    auto& parameter = *state.getParameter (id);
    const auto normalised = parameter.convertTo0to1 (plainValue);

    if (how == Delivery::notifyingHost)
    {
        parameter.setValueNotifyingHost (normalised);
    }
    else
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }
}
} // namespace

// The baseline is like for like: the product's parameters, each of exactly JUCE's own class.
TEST (RealtimeSignalChain, BaselineHasTheProductsParametersInJucesPlainClasses)
{
    TamskAudioProcessor ours;
    BareProcessor bare;
    const auto& oursList = ours.getParameters();
    const auto& bareList = bare.getParameters();
    ASSERT_EQ (bareList.size(), oursList.size());

    auto juceClassOf = [] (const juce::AudioProcessorParameter& p) -> juce::String {
        if (dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr)
            return "choice";
        if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
            return "bool";
        if (dynamic_cast<const juce::AudioParameterFloat*> (&p) != nullptr)
            return "float";
        return "other";
    };

    for (int i = 0; i < oursList.size(); ++i)
    {
        const auto& o = *dynamic_cast<const juce::RangedAudioParameter*> (oursList[i]);
        const auto& b = *dynamic_cast<const juce::RangedAudioParameter*> (bareList[i]);
        SCOPED_TRACE (o.getParameterID());

        EXPECT_EQ (b.getParameterID(), o.getParameterID());
        EXPECT_EQ (b.getVersionHint(), o.getVersionHint());
        EXPECT_EQ (b.getName (100), o.getName (100));
        EXPECT_EQ (b.getLabel(), o.getLabel());
        EXPECT_EQ (juceClassOf (b), juceClassOf (o));
        EXPECT_TRUE (typeid (b) == typeid (juce::AudioParameterFloat) || typeid (b) == typeid (juce::AudioParameterChoice)
                     || typeid (b) == typeid (juce::AudioParameterBool))
            << "the baseline's parameters are JUCE's own classes, not derived from them";

        const auto& ro = o.getNormalisableRange();
        const auto& rb = b.getNormalisableRange();
        EXPECT_EQ (rb.start, ro.start);
        EXPECT_EQ (rb.end, ro.end);
        EXPECT_EQ (rb.interval, ro.interval);
        EXPECT_EQ (rb.skew, ro.skew);
        EXPECT_EQ (b.getDefaultValue(), o.getDefaultValue());
        EXPECT_EQ (b.getNumSteps(), o.getNumSteps());
    }
}

// The boundary: a notified parameter change runs JUCE's listener code as well as ours. In JUCE
// 8.0.6, AudioProcessorParameter::sendValueChangedMessageToListeners holds the parameter's listener
// lock (a CriticalSection) while it calls the parameter's listeners. One of them is the value tree
// state's adapter, which stores the raw value and holds its own listener list's CriticalSection
// while it calls that list (and, with assertions enabled, try-locks the list's re-entrancy guard);
// while nothing has ever been added to that list, calling it allocates nothing. Those locks belong
// to the host's call and happen with or without us, so each change is checked against the same
// change on BareProcessor, whose parameters are JUCE's plain classes and which has no code of ours:
// whatever our parameters, their listeners or our processor add to the call (a lock, an
// allocation) shows as a difference. The blocks themselves, which are all ours, must take none.
TEST (RealtimeSignalChain, SideChainChangesFromTheHostNeitherAllocateNorLock)
{
    struct Change
    {
        const char* id;
        float SideChainEq::*field;
        float value;
    };
    const Change changes[] = {
        { ParamIDs::scCutoff, &SideChainEq::cutoffHz, 20.0f },    // high-pass out of the chain
        { ParamIDs::scBoostCut, &SideChainEq::boostCutDb, 0.0f }, // peak filter out
        { ParamIDs::scCutoff, &SideChainEq::cutoffHz, 150.0f },   // and back in
        { ParamIDs::scBoostCut, &SideChainEq::boostCutDb, -18.0f },
        { ParamIDs::scFrequency, &SideChainEq::frequencyHz, 12000.0f },
        { ParamIDs::scBandwidth, &SideChainEq::bandwidthOct, 0.1f },
        { ParamIDs::scCutoff, &SideChainEq::cutoffHz, 640.0f },
        { ParamIDs::scFrequency, &SideChainEq::frequencyHz, 40.0f },
        { ParamIDs::scBandwidth, &SideChainEq::bandwidthOct, 5.4f },
        { ParamIDs::scBoostCut, &SideChainEq::boostCutDb, 18.0f },
    };

    const std::pair<Delivery, const char*> deliveries[] = {
        { Delivery::notifyingHost, "setValueNotifyingHost" },
        { Delivery::setThenNotify, "setValue, sendValueChangedMessageToListeners" },
        { Delivery::rawValue, "raw value" },
    };

    for (const auto& [how, name] : deliveries)
    {
        SCOPED_TRACE (name);
        Rig r;
        BareProcessor bare;
        ref::apply (r.p, everyStage());
        r.p.prepareToPlay (48000.0, 512);
        r.block (512);

        int blockIndex = 0;
        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (change.id) + " = " + juce::String (change.value));

            const auto ours = countDuring ([&] { deliver (how, r.p.parameters, change.id, change.value); });
            const auto juces = countDuring ([&] { deliver (how, bare.parameters, change.id, change.value); });
            EXPECT_EQ (ours.allocations, 0);
            EXPECT_EQ (ours.mutexLocks, juces.mutexLocks);

            // An empty block leaves the designs for the next one; both are counted.
            auto blocks = r.block (blockIndex++ % 3 == 0 ? 0 : 64);
            blocks += r.block (256);
            EXPECT_EQ (blocks.allocations, 0);
            EXPECT_EQ (blocks.mutexLocks, 0);

            for (const auto& state : r.p.channelStates)
            {
                EXPECT_EQ (state.sideChainEq.*change.field, r.p.parameters.getRawParameterValue (change.id)->load())
                    << "the block applied the change";
                EXPECT_FALSE (state.sideChainEq.dirty);
            }
        }
    }

    // Several values changing before one block, as a host's automation of all four knobs does.
    Rig r;
    ref::apply (r.p, everyStage());
    r.p.prepareToPlay (44100.0, 512);
    r.block (512);

    Counts total;
    for (int i = 0; i < 50; ++i)
    {
        const auto t = static_cast<float> (i) / 49.0f;
        deliver (Delivery::notifyingHost, r.p.parameters, ParamIDs::scCutoff, 20.0f + 620.0f * t);
        deliver (Delivery::notifyingHost, r.p.parameters, ParamIDs::scBoostCut, 18.0f - 36.0f * t);
        deliver (Delivery::notifyingHost, r.p.parameters, ParamIDs::scFrequency, 40.0f + 11960.0f * t * t);
        deliver (Delivery::notifyingHost, r.p.parameters, ParamIDs::scBandwidth, 5.4f - 5.3f * t);
        total += r.block (1 + (i * 37) % 128);
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.mutexLocks, 0);
}
