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

void printDifferences (const char* what, const std::map<juce::String, float>& a, const std::map<juce::String, float>& b,
                       float tolerance)
{
    auto keys = a;
    keys.insert (b.begin(), b.end());

    for (const auto& [id, unused] : keys)
    {
        const auto inA = a.find (id);
        const auto inB = b.find (id);

        if (inA == a.end() || inB == b.end() || ! (std::abs (inA->second - inB->second) <= tolerance))
            std::fprintf (stderr, "  %s %s: %.9g / %.9g\n", what, id.toRawUTF8(),
                          inA == a.end() ? -1.0 : static_cast<double> (inA->second),
                          inB == b.end() ? -1.0 : static_cast<double> (inB->second));
    }
}

// Slots and flag exactly; parameter values to within float rounding of a save-and-restore.
bool restoredAlike (const Snapshot& a, const Snapshot& b)
{
    auto alike = a.slotA == b.slotA && a.slotB == b.slotB && a.usingSlotB == b.usingSlotB
                 && a.values.size() == b.values.size();

    for (const auto& [id, value] : a.values)
    {
        const auto other = b.values.find (id);
        alike = alike && other != b.values.end() && std::abs (other->second - value) <= 1.0e-5f;
    }

    if (! alike)
    {
        std::fprintf (stderr, "restored / saved: slot B active %d / %d\n", a.usingSlotB ? 1 : 0, b.usingSlotB ? 1 : 0);
        printDifferences ("parameter", a.values, b.values, 1.0e-5f);
        printDifferences ("slot A", a.slotA, b.slotA, 0.0f);
        printDifferences ("slot B", a.slotB, b.slotB, 0.0f);
    }

    return alike;
}

struct Fixture
{
    Fixture()
    {
        // Start every input from a processor away from its defaults: slot B active, power off.
        makeBusy (target);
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
