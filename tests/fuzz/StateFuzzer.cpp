// libFuzzer target: feeds arbitrary bytes to setStateInformation and checks, after every input,
// that every parameter and slot value is in range, that bytes which are not a well-formed state
// changed nothing, and that the processor still saves a state that another instance restores.

#include "../engine/StateTestHelpers.h"
#include "engine/SavedStateReader.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace StateTestHelpers;

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

// Slots and flag exactly; parameter values to within float rounding of a save-and-restore.
bool restoredAlike (const Snapshot& a, const Snapshot& b)
{
    if (a.slotA != b.slotA || a.slotB != b.slotB || a.usingSlotB != b.usingSlotB || a.values.size() != b.values.size())
        return false;

    for (const auto& [id, value] : a.values)
    {
        const auto other = b.values.find (id);

        if (other == b.values.end() || std::abs (other->second - value) > 1.0e-5f)
            return false;
    }

    return true;
}

struct Fixture
{
    Fixture()
    {
        // Start every input from a processor away from its defaults: slot B active, power off.
        setPlain (target, "ratio", 8.0f);
        setPlain (target, "power", 0.0f);
        target.toggleABSlot();
        setPlain (target, "attack", 0.5f);
        startState = save (target);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TamskAudioProcessor target, mirror;
    juce::MemoryBlock startState;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    auto& p = fixture.target;

    restore (p, fixture.startState);
    const auto before = snapshot (p);

    p.setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, INT_MAX)));

    if (! everythingInRange (p))
        fail ("a parameter or slot value is out of range");

    if (! SavedStateReader::isWellFormed (data, size) && ! (snapshot (p) == before))
        fail ("bytes that are not a well-formed state changed the processor");

    restore (fixture.mirror, save (p));

    if (! restoredAlike (snapshot (fixture.mirror), snapshot (p)))
        fail ("a saved state did not restore into another instance");

    return 0;
}
