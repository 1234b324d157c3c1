// The audio path's real-time promises: after the first block, and while no side-chain parameter
// changes, a block allocates nothing and takes no mutex. This program replaces the allocation
// functions and pthread_mutex_lock to count what the calling thread does inside processBlock.

#include "SignalChainReference.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mutex>
#include <new>
#include <pthread.h>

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
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size) { countAllocation(); return __libc_malloc (size); }
void* calloc (size_t count, size_t size) { countAllocation(); return __libc_calloc (count, size); }
void* realloc (void* p, size_t size) { countAllocation(); return __libc_realloc (p, size); }
void* memalign (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
void* aligned_alloc (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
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

TEST (RealtimeSignalChain, SteadyStateBlocksNeitherAllocateNorLock)
{
    Settings s;
    s.scCutoff = 150.0f;
    s.scBoostCut = 6.0f;
    s.colour = 50.0f;
    s.clipStageOn = true;
    s.softKnee = true;

    TamskAudioProcessor p;
    ref::apply (p, s);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto signal = ref::bursts (48000.0, 1.5f);
    int position = 0;

    auto block = [&] (int numSamples) {
        buffer.setSize (2, numSamples, false, false, true);
        ref::fill (buffer, signal, position);
        position += numSamples;
        p.processBlock (buffer, midi);
    };

    // The detector filters size their state (with malloc) the first time they run.
    const auto first = countDuring ([&] { block (512); });
    if (VORLAK_COUNT_MALLOC)
    {
        EXPECT_GT (first.allocations, 0);
    }

    // Everything but the side chain changes between blocks; the fill is outside the count.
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
        changes[static_cast<size_t> (i) % std::size (changes)] (i / 11);
        const auto numSamples = i % 17 == 0 ? 0 : 1 + (i * 97) % 512;
        buffer.setSize (2, numSamples, false, false, true);
        ref::fill (buffer, signal, position);
        position += numSamples;

        if (i == 100)
            buffer.setSample (0, numSamples / 2, std::numeric_limits<float>::quiet_NaN()); // recovery allocates nothing either

        const auto counts = countDuring ([&] { p.processBlock (buffer, midi); });
        total.allocations += counts.allocations;
        total.mutexLocks += counts.mutexLocks;
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.mutexLocks, 0);

    // A side-chain change may allocate (new designs) in the block that applies it, then no more.
    setRaw (p, ParamIDs::power, 1.0f);
    setRaw (p, ParamIDs::scFrequency, 3000.0f);
    EXPECT_GT (countDuring ([&] { block (256); }).allocations, 0);
    const auto counts = countDuring ([&] { p.processBlock (buffer, midi); });
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.mutexLocks, 0);
}
