#include "../ParameterTestHelpers.h"
#include "VorlakVst3.h"

namespace
{
using ParameterTestHelpers::hostIndex;
using ParameterTestHelpers::hostOrder;

constexpr int numOwnParameters = static_cast<int> (hostOrder.size());

juce::MemoryBlock saveThroughHost (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

void restoreThroughHost (juce::AudioPluginInstance& instance, const juce::MemoryBlock& block)
{
    instance.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// The bytes the plug-in's component wrote inside JUCE's host state (XML with base64 parts): the
// processor's own state, then the private data that JUCE's VST3 client appends to it.
juce::MemoryBlock componentBytes (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (auto* component = xml->getChildByName ("IComponent"))
            bytes.fromBase64Encoding (component->getAllSubText());
    return bytes;
}

juce::MemoryBlock withComponentBytes (const juce::MemoryBlock& hostState, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
    {
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            component->deleteAllTextElements();
            component->addTextElement (bytes.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
    }
    return result;
}

juce::MemoryBlock treeBytes (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    stream.flush();
    return block;
}

// Splits the component bytes into the processor's tree and what follows it.
std::pair<juce::ValueTree, juce::MemoryBlock> splitComponentBytes (const juce::MemoryBlock& bytes)
{
    auto tree = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
    const auto treeSize = treeBytes (tree).getSize();
    if (! tree.isValid() || treeSize > bytes.getSize())
        return {};
    return { tree, juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + treeSize, bytes.getSize() - treeSize) };
}

juce::MemoryBlock joinComponentBytes (const juce::ValueTree& tree, const juce::MemoryBlock& trailer)
{
    auto bytes = treeBytes (tree);
    bytes.append (trailer.getData(), trailer.getSize());
    return bytes;
}

std::vector<float> ownValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (int i = 0; i < numOwnParameters; ++i)
        values.push_back (instance.getParameters()[i]->getValue());
    return values;
}

void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "parameter " << i;
}

// Moves the host's parameters away from their defaults, power off among them, each to a value on
// its parameter's grid (the plug-in snaps to the grid, the host keeps what it set).
void changeParameters (juce::AudioPluginInstance& instance)
{
    // clang-format off
    const std::pair<const char*, float> changes[] = { { "inputDrive", 0.8f }, { "ratio", 1.0f },  { "output", 0.25f },
                                                      { "colour", 0.5f },     { "clipStageOn", 1.0f }, { "scBandwidth", 0.9f },
                                                      { "power", 0.0f } };
    // clang-format on
    for (const auto& [id, value] : changes)
        instance.getParameters()[hostIndex (id)]->setValueNotifyingHost (value);
}
} // namespace

TEST_F (HostedVorlakTest, HostStateCarriesTheParametersAndTheActiveSlot)
{
    changeParameters (*instance);
    const auto [tree, trailer] = splitComponentBytes (componentBytes (saveThroughHost (*instance)));

    ASSERT_TRUE (tree.hasType ("PARAMETERS"));
    const auto ab = tree.getChild (tree.getNumChildren() - 1);
    ASSERT_TRUE (ab.hasType ("AB_COMPARE"));
    EXPECT_EQ (ab.getNumProperties(), 15);
    EXPECT_FALSE (static_cast<bool> (ab.getProperty ("usingSlotB")));

    // Slot A holds the live normalised values, keyed by identifier.
    const auto& params = instance->getParameters();
    for (int i = 0; i < numOwnParameters; ++i)
    {
        const juce::String id = hostOrder[static_cast<size_t> (i)];
        if (id == "power")
            continue;
        EXPECT_NEAR (static_cast<double> (ab.getProperty ("A_" + id)), params[i]->getValue(), 1.0e-6) << id;
    }
}

TEST_F (HostedVorlakTest, SavedProjectReopensWithParametersBothSlotsAndTheActiveSlot)
{
    changeParameters (*instance);
    const auto hostState = saveThroughHost (*instance);
    auto [tree, trailer] = splitComponentBytes (componentBytes (hostState));
    ASSERT_TRUE (tree.isValid());

    // As saved after a switch to slot B: the live values in slot B, other settings in slot A.
    auto ab = tree.getChildWithName ("AB_COMPARE");
    ab.setProperty ("usingSlotB", true, nullptr);
    for (const auto& id : ParameterTestHelpers::slotOrder())
    {
        const auto live = ab.getProperty ("A_" + id);
        ab.setProperty ("A_" + id, 0.125, nullptr);
        ab.setProperty ("B_" + id, live, nullptr);
    }
    const auto project = withComponentBytes (hostState, joinComponentBytes (tree, trailer));

    auto reopened = loadVorlakVst3();
    ASSERT_NE (reopened, nullptr);
    restoreThroughHost (*reopened, project);

    expectSameValues (ownValues (*reopened), ownValues (*instance));
    EXPECT_EQ (reopened->getParameters()[hostIndex ("power")]->getValue(), 0.0f); // power stays off

    // Saving again gives back the same tree: both slots and the flag survived the round trip.
    const auto [again, againTrailer] = splitComponentBytes (componentBytes (saveThroughHost (*reopened)));
    EXPECT_TRUE (again.isEquivalentTo (tree)) << again.toXmlString() << "\n"
                                              << tree.toXmlString();
}

TEST_F (HostedVorlakTest, DamagedProjectChangesNothing)
{
    changeParameters (*instance);
    const auto hostState = saveThroughHost (*instance);
    const auto [tree, trailer] = splitComponentBytes (componentBytes (hostState));
    const auto full = treeBytes (tree);

    auto reopened = loadVorlakVst3();
    ASSERT_NE (reopened, nullptr);
    const auto before = ownValues (*reopened);

    // The tree cut short (an interrupted write) behind JUCE's intact private data.
    for (const auto length : { size_t { 0 }, size_t { 11 }, full.getSize() / 2, full.getSize() - 1 })
    {
        juce::MemoryBlock cut (full.getData(), length);
        cut.append (trailer.getData(), trailer.getSize());
        restoreThroughHost (*reopened, withComponentBytes (hostState, cut));
        expectSameValues (ownValues (*reopened), before);
    }

    // The intact project still opens afterwards.
    restoreThroughHost (*reopened, hostState);
    expectSameValues (ownValues (*reopened), ownValues (*instance));
}
