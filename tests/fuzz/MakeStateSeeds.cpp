// Writes real saved states into a directory, as seeds for the state fuzzer:
//     state_fuzz_seeds tests/fuzz/corpus

#include "../engine/StateTestHelpers.h"

#include <juce_events/juce_events.h>

#include <iostream>

using namespace StateTestHelpers;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: state_fuzz_seeds <directory>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File directory (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! directory.createDirectory())
        return 1;

    const auto write = [&] (const char* name, const juce::MemoryBlock& block) {
        return directory.getChildFile (name).replaceWithData (block.getData(), block.getSize());
    };

    // Each write's result is folded in with &=, so one failed write still lets the later seeds be
    // written but makes the exit code 1.
    auto ok = true;

    TamskAudioProcessor p;
    ok &= write ("fresh.state", save (p));

    // A single switch from the fresh state gives the seed right after the first A/B toggle.
    p.toggleABSlot();
    ok &= write ("first-switch.state", save (p));

    // Values set before and after a second toggle, so the two slots hold different settings.
    setPlain (p, "ratio", 8.0f);
    setPlain (p, "scFrequency", 2500.0f);
    setPlain (p, "power", 0.0f);
    p.toggleABSlot();
    setPlain (p, "limit", 1.0f);
    setPlain (p, "colour", 55.5f);
    ok &= write ("both-slots.state", save (p));

    // Slot B loses every entry whose parameter ID starts with "sc", leaving a slot that is only
    // partly filled.
    auto tree = parse (save (p));
    auto ab = tree.getChildWithName ("AB_COMPARE");
    for (const auto& id : TamskAudioProcessor::getABParameterIDs())
        if (id.startsWith ("sc"))
            ab.removeProperty ("B_" + id, nullptr);
    ok &= write ("partial-slot.state", toBlock (tree));

    // Drops the whole A/B compare child from that same trimmed tree.
    tree.removeChild (ab, nullptr);
    ok &= write ("no-compare.state", toBlock (tree));

    return ok ? 0 : 1;
}
