/*
 * Checks how TamskAudioProcessor saves and restores its state. The state is a PARAMETERS value
 * tree whose last child, AB_COMPARE, holds the usingSlotB flag and the two compare slots as A_ and
 * B_ prefixed normalised values. The helpers save, restore, parse, toBlock, snapshot, makeBusy,
 * plain, setPlain and param do the work around the processor. The tests cover the property order,
 * round trips that match byte for byte, and a save refreshing only the active slot. They also
 * check that power stays out of the slots, that damaged, cut or oversized input changes nothing or
 * keeps values in range, and that unreadable values fall back to defaults.
 */
#include "StateTestHelpers.h"
#include "engine/SavedStateReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace StateTestHelpers;

namespace
{
// Returns the names in the order the tree holds them, which for a ValueTree is the order they were
// set, so the tests can check the order of writing.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// Computed once for all tests. The slots are std::map<juce::String, float>, so their entries come
// out sorted by ID, and this list gives that order.
const auto mapOrder = ParameterTestHelpers::slotOrder();
} // namespace

// On a fresh processor slot A is active and slot B has never been filled, so only A_ entries are
// written.
TEST (ProcessorState, FreshSaveHoldsTheLiveValuesInSlotAOnly)
{
    TamskAudioProcessor p;
    const auto tree = parse (save (p));

    ASSERT_TRUE (tree.hasType ("PARAMETERS"));
    // Sixteen children, with AB_COMPARE last at index 15 and holding no children of its own.
    ASSERT_EQ (tree.getNumChildren(), 16);
    const auto ab = tree.getChild (15);
    ASSERT_TRUE (ab.hasType ("AB_COMPARE"));
    EXPECT_EQ (ab.getNumChildren(), 0);

    juce::StringArray expected { "usingSlotB" };
    for (const auto& id : mapOrder)
        expected.add ("A_" + id);
    EXPECT_EQ (propertyNames (ab), expected);

    EXPECT_TRUE (ab.getProperty ("usingSlotB").isBool());
    EXPECT_FALSE (static_cast<bool> (ab.getProperty ("usingSlotB")));

    for (const auto& id : mapOrder)
    {
        const auto value = ab.getProperty ("A_" + id);
        EXPECT_TRUE (value.isDouble()) << id;
        // Slot entries hold the normalised getValue() as a double, not the plain value.
        EXPECT_EQ (static_cast<double> (value), static_cast<double> (param (p, id).getValue())) << id;
    }
}

// Toggling once makes slot B active and fills it, so both prefixes appear, each in map order.
TEST (ProcessorState, PropertiesAreWrittenFlagThenSlotAThenSlotBInMapOrder)
{
    TamskAudioProcessor p;
    p.toggleABSlot();
    const auto ab = parse (save (p)).getChildWithName ("AB_COMPARE");

    juce::StringArray expected { "usingSlotB" };
    for (auto* prefix : { "A_", "B_" })
        for (const auto& id : mapOrder)
            expected.add (prefix + id);

    const auto written = propertyNames (ab);
    EXPECT_EQ (written, expected);

    // Two facts of the map order checked on what was written, not on the sorted list above.
    EXPECT_LT (written.indexOf ("A_scBandwidth"), written.indexOf ("A_scBoostCut"));
    // With the flag at index 0, position 14 is the last of the fourteen A_ entries.
    EXPECT_EQ (written.indexOf ("A_softKnee"), 14);
    EXPECT_TRUE (static_cast<bool> (ab.getProperty ("usingSlotB")));
}

// getStateInformation appends to the block it is given. The three bytes already there must
// survive, followed by exactly what a save into an empty block writes.
TEST (ProcessorState, SaveAppendsToTheBlockAndLeavesNoCompareChildBehind)
{
    TamskAudioProcessor p;
    juce::MemoryBlock block ("xyz", 3);
    p.getStateInformation (block);

    const auto plainSave = save (p);
    ASSERT_EQ (block.getSize(), 3 + plainSave.getSize());
    EXPECT_EQ (std::memcmp (block.getData(), "xyz", 3), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 3, plainSave.getData(), plainSave.getSize()), 0);

    // The A/B child is taken out of the restored tree before the tree is kept for saving: otherwise
    // the next save would append a second one after it. Checked on what a save writes, since the
    // parameter state's own tree is not the one saves use.
    restore (p, plainSave);
    // The second save is compared byte for byte with the first, so a duplicated AB_COMPARE child
    // or any other change would show.
    const auto savedBack = save (p);
    const auto tree = parse (savedBack);
    int abChildren = 0;
    for (const auto& child : tree)
        abChildren += child.hasType ("AB_COMPARE") ? 1 : 0;

    EXPECT_EQ (abChildren, 1);
    EXPECT_EQ (savedBack, plainSave);
}

// A busy processor is saved and restored into a new one. The snapshot, the power switch and a
// second save must all match.
TEST (ProcessorState, RestoreIntoAFreshInstanceGivesBackEverything)
{
    TamskAudioProcessor original;
    makeBusy (original);
    const auto saved = save (original);

    TamskAudioProcessor restored;
    restore (restored, saved);

    EXPECT_EQ (snapshot (restored), snapshot (original));
    EXPECT_EQ (plain (restored, "power"), 0.0f);
    // Saving the restored processor writes the same bytes, so a restore drops nothing that a save
    // writes.
    EXPECT_EQ (save (restored), saved);

    // The restored slots work: switching back gives slot A's settings.
    restored.toggleABSlot();
    // Power stays at 0 across the switch, since it is kept in neither slot.
    EXPECT_NEAR (plain (restored, "inputDrive"), 12.5f, 1.0e-4f);
    EXPECT_NEAR (plain (restored, "attack"), 5.618f, 1.0e-4f);
    EXPECT_EQ (plain (restored, "power"), 0.0f);
}

// Slot B is active after the toggle, so the save copies the live colour into B_colour. Slot A
// keeps colour's default of 0, and slotA itself is not touched.
TEST (ProcessorState, SaveRefreshesTheActiveSlotOnly)
{
    TamskAudioProcessor p;
    p.toggleABSlot();
    const auto slotABefore = p.slotA;
    setPlain (p, "colour", 40.0f);

    const auto ab = parse (save (p)).getChildWithName ("AB_COMPARE");

    EXPECT_EQ (static_cast<double> (ab.getProperty ("B_colour")), static_cast<double> (param (p, "colour").getValue()));
    EXPECT_EQ (static_cast<double> (ab.getProperty ("A_colour")), 0.0);
    EXPECT_EQ (p.slotA, slotABefore);
}

// The values are 0.1, the float just above 0.3, 1e-38 (below the smallest normal float), the
// smallest subnormal, the largest float below 1, and one third. A float converts to a double
// exactly and back again exactly, so any change in bits would come from the save or the read.
TEST (ProcessorState, SlotValuesSurviveTheDoubleRoundTripBitForBit)
{
    const float awkward[] = { 0.1f, std::nextafter (0.3f, 1.0f), 1.0e-38f, 1.4e-45f, 0.99999994f, 1.0f / 3.0f };

    TamskAudioProcessor p;
    p.usingSlotB = true; // slot A is not refreshed from the live values by the save
    size_t i = 0;
    // The index wraps with %, so there are values for however many IDs the slots hold.
    for (const auto& id : TamskAudioProcessor::getABParameterIDs())
        p.slotA[id] = awkward[i++ % std::size (awkward)];

    TamskAudioProcessor restored;
    restore (restored, save (p));

    ASSERT_EQ (restored.slotA.size(), p.slotA.size());
    for (const auto& [id, value] : p.slotA)
    {
        const auto back = restored.slotA.at (id);
        // memcmp compares the bits, which is stricter than ==.
        EXPECT_EQ (std::memcmp (&back, &value, sizeof (float)), 0) << id;
    }
}

// A_power and B_power are forced to 1 in the stored tree. The restore must ignore them and take
// power only from the parameter's own child.
TEST (ProcessorState, PowerComesOnlyFromTheParameterTree)
{
    TamskAudioProcessor p;
    setPlain (p, "power", 0.0f);
    auto tree = parse (save (p));
    auto ab = tree.getChildWithName ("AB_COMPARE");
    ab.setProperty ("A_power", 1.0, nullptr);
    ab.setProperty ("B_power", 1.0, nullptr);

    TamskAudioProcessor restored;
    restore (restored, toBlock (tree));
    EXPECT_EQ (plain (restored, "power"), 0.0f);
    EXPECT_EQ (restored.slotA.count ("power"), 0u);
    EXPECT_EQ (restored.slotB.count ("power"), 0u);
}

// Without AB_COMPARE, the parameters still come back, both slots are emptied and slot A is active.
// Power reads 1 because the source never switched it off.
TEST (ProcessorState, StateWithoutCompareChildRestoresParametersAndEmptiesSlots)
{
    TamskAudioProcessor source;
    setPlain (source, "release", 900.0f);
    auto tree = parse (save (source));
    tree.removeChild (tree.getChildWithName ("AB_COMPARE"), nullptr);

    TamskAudioProcessor p;
    makeBusy (p);
    restore (p, toBlock (tree));

    EXPECT_NEAR (plain (p, "release"), 900.0f, 1.0e-3f);
    EXPECT_EQ (plain (p, "power"), 1.0f);
    EXPECT_TRUE (p.slotA.empty());
    EXPECT_TRUE (p.slotB.empty());
    EXPECT_FALSE (p.usingSlotB);
}

// Only an A_ or B_ prefix followed by a known ID becomes a slot entry, so B_nonsense and Z are
// dropped. The value is taken as stored, with no filling in of the entries that are missing.
TEST (ProcessorState, PartialAndForeignSlotPropertiesAreTakenAsTheyAre)
{
    TamskAudioProcessor source;
    auto tree = parse (save (source));
    auto ab = tree.getChildWithName ("AB_COMPARE");
    ab.removeAllProperties (nullptr);
    ab.setProperty ("A_attack", 0.25, nullptr);
    ab.setProperty ("B_ratio", 1.0, nullptr);
    ab.setProperty ("B_nonsense", 0.5, nullptr);
    ab.setProperty ("Z", "anything", nullptr);

    TamskAudioProcessor p;
    restore (p, toBlock (tree));

    EXPECT_FALSE (p.usingSlotB); // missing flag reads as slot A
    EXPECT_EQ (p.slotA, (std::map<juce::String, float> { { "attack", 0.25f } }));
    EXPECT_EQ (p.slotB, (std::map<juce::String, float> { { "ratio", 1.0f } }));

    // Switching into the partial slot B changes only the ratio.
    setPlain (p, "output", 1.0f);
    p.toggleABSlot();
    // A normalised 1.0 on the nine-choice ratio is the last index, 8.
    EXPECT_EQ (plain (p, "ratio"), 8.0f);
    EXPECT_EQ (plain (p, "output"), 1.0f);
    // Leaving slot A for slot B stored the full live set into slot A, which is why its single
    // entry has grown to fourteen.
    EXPECT_EQ (p.slotA.size(), 14u);
}

// A stored number out of range is clamped; anything that does not read as a finite number, in
// whatever form, stands for the default (never the bottom of the range, as JUCE reads text).
// A value tree takes two doubles closer than the double's epsilon for equal, so a value a hair below
// a range that starts at 0 has to be replaced outright to be clamped, not only set.
TEST (ProcessorState, AValueAHairOutsideTheRangeSavesBackClamped)
{
    TamskAudioProcessor source;
    auto tree = parse (save (source));

    for (auto child : tree)
    {
        if (const auto id = child.getProperty ("id").toString(); id == "colour" || id == "limit")
        {
            // The value is removed first so that setting it cannot be taken as no change against
            // the stored 0, as the note above explains.
            child.removeProperty ("value", nullptr);
            child.setProperty ("value", -1.0e-300, nullptr);
        }
    }

    TamskAudioProcessor p;
    restore (p, toBlock (tree));
    const auto saved = parse (save (p));

    // The save writes exactly 0.0, the bottom of each range, rather than the tiny negative that
    // was read in.
    for (const auto* id : { "colour", "limit" })
        EXPECT_EQ (static_cast<double> (saved.getChildWithProperty ("id", id).getProperty ("value")), 0.0) << id;
}

// Expected values are in plain units. A number out of range is clamped: colour 1e300 gives 100,
// scCutoff "1000" gives 640, clipStageOn 7.5 gives 1 and limit -5 gives 0. Text that is wholly a
// number is read, so " 7.5 " gives 7.5. Anything else gives the default: "12 dB" gives 6.21,
// "1e999", which overflows, gives 1.8, and a memory block on power gives on.
TEST (ProcessorState, OutOfRangeNumbersAreClampedAndNonNumbersReadAsTheDefault)
{
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Each unreadable value sits on a parameter whose default is not the bottom of its range.
    const Case cases[] = {
        { "inputDrive", nan, -2.29f },
        { "ratio", juce::var ("junk"), 4.0f },
        { "attack", inf, 5.618f },
        { "release", juce::var ("abc"), 254.0f },
        { "output", juce::var ("12 dB"), 6.21f },
        { "scBoostCut", -inf, 0.0f },
        { "scFrequency", juce::var ("nan"), 650.0f },
        { "scBandwidth", juce::var ("1e999"), 1.8f },
        { "power", juce::var (juce::MemoryBlock (4)), 1.0f },
        { "colour", 1.0e300, 100.0f },
        { "clipDrive", juce::var (" 7.5 "), 7.5f },
        { "scCutoff", juce::var ("1000"), 640.0f },
        { "softKnee", true, 1.0f },
        { "clipStageOn", 7.5, 1.0f },
        { "limit", -5, 0.0f },
    };

    TamskAudioProcessor source;
    // Setting the source's inputDrive and power away from their defaults shows that an unreadable
    // value gives the default and not the value the source saved.
    setPlain (source, "inputDrive", 3.0f);
    setPlain (source, "power", 0.0f);
    auto tree = parse (save (source));

    for (const auto& c : cases)
        for (auto child : tree)
            if (child.getProperty ("id").toString() == c.id)
                child.setProperty ("value", c.stored, nullptr);

    // Slot entries follow the same rule, in normalised units.
    auto ab = tree.getChildWithName ("AB_COMPARE");
    // The same rule in normalised units: NaN, "junk" and -infinity give each parameter's default,
    // 2.0 is clamped to 1, and the text "0.25" reads as 0.25.
    ab.setProperty ("A_attack", nan, nullptr);
    ab.setProperty ("A_ratio", "junk", nullptr);
    ab.setProperty ("A_output", -inf, nullptr);
    ab.setProperty ("A_release", 2.0, nullptr);
    ab.setProperty ("A_colour", "0.25", nullptr);

    TamskAudioProcessor p;
    // The processor's own inputDrive of 10 is not kept either: the unreadable stored value still
    // gives the default.
    setPlain (p, "inputDrive", 10.0f);
    restore (p, toBlock (tree));

    EXPECT_TRUE (everythingInRange (p));
    for (const auto& c : cases)
        EXPECT_NEAR (plain (p, c.id), c.expected, 1.0e-4f) << c.id;

    EXPECT_EQ (p.slotA.at ("attack"), param (p, "attack").getDefaultValue());
    EXPECT_EQ (p.slotA.at ("ratio"), param (p, "ratio").getDefaultValue());
    EXPECT_EQ (p.slotA.at ("output"), param (p, "output").getDefaultValue());
    EXPECT_EQ (p.slotA.at ("release"), 1.0f);
    EXPECT_EQ (p.slotA.at ("colour"), 0.25f);
}

// Each case must leave the snapshot of a busy processor unchanged. The cases are no bytes, a
// single zero byte, a wrong root type, a missing attack or power child, a limit child without a
// value, XML text in place of the binary form, every cut of the good state, and 200 random blocks.
TEST (ProcessorState, UnusableStatesChangeNothing)
{
    TamskAudioProcessor reference;
    const auto good = save (reference);
    const auto goodTree = parse (good);

    // createCopy makes a deep copy, so each edit starts from the untouched good tree.
    const auto withTree = [&] (auto&& edit) {
        auto tree = goodTree.createCopy();
        edit (tree);
        return toBlock (tree);
    };

    const auto withoutChild = [&] (const char* id) {
        return withTree ([id] (juce::ValueTree& t) { t.removeChild (t.getChildWithProperty ("id", id), nullptr); });
    };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> cases;
    cases.emplace_back ("zero bytes", juce::MemoryBlock());
    cases.emplace_back ("one zero byte", juce::MemoryBlock (1, true));
    juce::ValueTree foreignRoot ("PARAME");
    foreignRoot.copyPropertiesAndChildrenFrom (goodTree, nullptr);
    cases.emplace_back ("foreign root type", toBlock (foreignRoot));
    cases.emplace_back ("no attack parameter", withoutChild ("attack"));
    cases.emplace_back ("no power parameter", withoutChild ("power"));
    cases.emplace_back ("parameter without value", withTree ([] (juce::ValueTree& t) { t.getChildWithProperty ("id", "limit").removeProperty ("value", nullptr); }));
    cases.emplace_back ("XML text", juce::MemoryBlock (goodTree.toXmlString().toRawUTF8(), goodTree.toXmlString().getNumBytesAsUTF8()));

    // Every prefix from 1 byte up to one byte short of the full save.
    for (size_t length = 1; length < good.getSize(); ++length)
        cases.emplace_back ("cut to " + juce::String (length) + " bytes", juce::MemoryBlock (good.getData(), length));

    // A fixed seed gives the same noise on every run, in blocks of 0 to 1999 bytes.
    juce::Random random (1234);
    for (int i = 0; i < 200; ++i)
    {
        juce::MemoryBlock noise (static_cast<size_t> (random.nextInt (2000)));
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        cases.emplace_back ("random bytes " + juce::String (i), noise);
    }

    TamskAudioProcessor p;
    makeBusy (p);
    const auto before = snapshot (p);

    for (const auto& [what, block] : cases)
    {
        restore (p, block);
        // ASSERT stops at the first case that changes anything, naming it.
        ASSERT_EQ (snapshot (p), before) << what;
    }

    // A null pointer with either size, and a negative size on good data, must all be turned away.
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (good.getData(), -1);
    EXPECT_EQ (snapshot (p), before);
}

// A state with one bit flipped may be taken or refused, but every parameter must stay in range.
// The same processor is reused, so each restore starts from whatever the one before left.
TEST (ProcessorState, BitFlippedStatesKeepEveryParameterInRange)
{
    TamskAudioProcessor source;
    makeBusy (source);
    const auto good = save (source);

    TamskAudioProcessor p;
    for (size_t bit = 0; bit < good.getSize() * 8; ++bit)
    {
        auto damaged = good;
        // bit / 8 picks the byte and bit % 8 the bit within it, so every bit of the save is
        // flipped once.
        static_cast<juce::uint8*> (damaged.getData())[bit / 8] ^= static_cast<juce::uint8> (1u << (bit % 8));
        restore (p, damaged);
        ASSERT_TRUE (everythingInRange (p)) << "bit " << bit;
    }

    // Still saves and restores cleanly afterwards.
    restore (p, good);
    EXPECT_EQ (snapshot (p), snapshot (source));
}

// Six bytes, two zeros and then text, are appended after a good state and must not stop it being
// read.
TEST (ProcessorState, TrailingBytesAfterAStateAreIgnored)
{
    TamskAudioProcessor source;
    makeBusy (source);
    auto block = save (source);
    block.append ("\0\0junk", 6);

    TamskAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (snapshot (p), snapshot (source));
}

// padded grows a busy save to about totalBytes with a zero-filled block property. totalBytes must
// exceed the unpadded size plus 16, or the size_t subtraction wraps.
TEST (ProcessorState, OnlyStatesThatSaveBackWithinTheReadingLimitAreTaken)
{
    TamskAudioProcessor source;
    makeBusy (source);
    const auto padded = [&] (size_t totalBytes) {
        auto tree = parse (save (source));
        const auto padding = totalBytes - toBlock (tree).getSize() - 16; // less the property's own bytes
        tree.setProperty ("padding", juce::MemoryBlock (padding, true), nullptr);
        return toBlock (tree);
    };

    // The limit sits at half of SavedStateReader::maxStateBytes: a state at most that size is
    // taken, and one 64 bytes past it is refused and leaves the fresh snapshot unchanged.
    const auto taken = padded (SavedStateReader::maxStateBytes / 2);
    const auto tooBig = padded (SavedStateReader::maxStateBytes / 2 + 64);
    ASSERT_LE (taken.getSize(), SavedStateReader::maxStateBytes / 2);
    ASSERT_GT (tooBig.getSize(), SavedStateReader::maxStateBytes / 2);

    TamskAudioProcessor p;
    const auto fresh = snapshot (p);
    restore (p, tooBig);
    EXPECT_EQ (snapshot (p), fresh);

    restore (p, taken);
    EXPECT_EQ (snapshot (p), snapshot (source));

    // What it saves back, unknown padding and all, reads again.
    TamskAudioProcessor again;
    // The unknown padding property is kept and saved again, and that save still reads back to the
    // same settings.
    restore (again, save (p));
    EXPECT_EQ (snapshot (again), snapshot (source));
}

// A listener JUCE tells before the parameter puts its last finite value back sees the parameter
// holding the bad value (a float parameter keeps NaN, a switch also keeps an infinity); a save
// made from there writes the last finite value, in the active slot and in the parameter's entry.
TEST (ProcessorState, ASaveMadeWhileAParameterHoldsANonFiniteValueWritesItsLastFiniteValue)
{
    // Saves only when told of a non-finite value, which is the moment before the parameter puts
    // its last finite value back.
    struct SavingListener final : juce::AudioProcessorParameter::Listener
    {
        explicit SavingListener (TamskAudioProcessor& p) : processor (p) {}

        void parameterValueChanged (int, float newValue) override
        {
            if (! std::isfinite (newValue))
                saved = save (processor);
        }

        void parameterGestureChanged (int, bool) override {}

        TamskAudioProcessor& processor;
        juce::MemoryBlock saved;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // colour is a float parameter, so it is tested with NaN. softKnee is a switch, so it is tested
    // with NaN and both infinities.
    const std::pair<const char*, float> cases[] = { { "colour", nan }, { "softKnee", nan }, { "softKnee", inf }, { "softKnee", -inf } };

    for (const auto& [id, bad] : cases)
    {
        TamskAudioProcessor p;
        // Both are moved off their defaults so that the last finite value differs from the
        // default.
        setPlain (p, "colour", 40.0f);
        setPlain (p, "softKnee", 1.0f);

        auto& parameter = param (p, id);
        const auto lastFinite = parameter.getValue();
        SavingListener listener (p);
        parameter.addListener (&listener);
        parameter.setValueNotifyingHost (bad);
        parameter.removeListener (&listener);

        const auto tree = parse (listener.saved);
        const auto ab = tree.getChildWithName ("AB_COMPARE");
        // A fresh processor has slot A active, so the A_ entry is the one the save refreshes.
        EXPECT_EQ (static_cast<double> (ab.getProperty ("A_" + juce::String (id))), lastFinite) << id << " " << bad;

        // The parameter's own entry too: the tree a save writes stands the last finite value in.
        const auto child = tree.getChildWithProperty ("id", juce::String (id));
        // The parameter's child stores the plain value, so the expected value is the last finite
        // value converted from 0 to 1.
        EXPECT_EQ (static_cast<float> (child.getProperty ("value")), parameter.convertFrom0to1 (lastFinite)) << id << " " << bad;
    }
}
