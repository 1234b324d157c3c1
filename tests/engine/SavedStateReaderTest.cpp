/*
 * Checks SavedStateReader, which judges and parses the binary stream that
 * juce::ValueTree::writeToStream produces, against real JUCE output and against hand-built streams
 * that each break one rule. bytesOf captures whatever a writer lambda puts into a
 * MemoryOutputStream, so each case spells out the format field by field: type name, property
 * count, each name and var, child count, then children. Every malformed case must be refused by
 * both isWellFormed and readTree, the latter by returning an invalid tree. Further tests pin the
 * nesting-depth and total-size limits that the reader exposes as constants.
 */
#include "engine/SavedStateReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
juce::MemoryBlock bytesOf (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    juce::MemoryBlock block;
    {
        // The stream lives in an inner scope so it is finished with the block before the block is
        // returned; false starts the block empty instead of appending to it.
        juce::MemoryOutputStream out (block, false);
        write (out);
    }
    return block;
}

juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    // The ValueTree overload writes the tree in JUCE's own format through the lambda overload.
    return bytesOf ([&] (auto& out) { tree.writeToStream (out); });
}

bool wellFormed (const juce::MemoryBlock& block)
{
    return SavedStateReader::isWellFormed (block.getData(), block.getSize());
}

// A tree with a property of every kind JUCE writes, nested children and an empty string.
juce::ValueTree richTree()
{
    juce::ValueTree root ("ROOT");
    root.setProperty ("int", 42, nullptr);
    root.setProperty ("negative", -123456789, nullptr);
    // 1 << 40 does not fit in 32 bits, so this property needs the 64-bit integer form.
    root.setProperty ("int64", static_cast<juce::int64> (1) << 40, nullptr);
    root.setProperty ("true", true, nullptr);
    root.setProperty ("false", false, nullptr);
    root.setProperty ("double", 0.1, nullptr);
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\x9b")), nullptr);
    root.setProperty ("empty", juce::String(), nullptr);
    root.setProperty ("void", juce::var(), nullptr);
    // Binary data starting with a zero byte, which a string value could not carry.
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("\0\1\2", 3)), nullptr);
    juce::Array<juce::var> inner { 1, "two" };
    // A nested array and a void element make the reader handle array values recursively and the
    // empty var inside an array.
    root.setProperty ("array", juce::Array<juce::var> { 3.5, juce::var (inner), juce::var() }, nullptr);

    juce::ValueTree child ("CHILD");
    child.setProperty ("x", 1, nullptr);
    child.appendChild (juce::ValueTree ("GRANDCHILD"), nullptr);
    root.appendChild (child, nullptr);
    // A child with no properties and no children checks zero counts below the root.
    root.appendChild (juce::ValueTree ("EMPTY"), nullptr);
    return root;
}
} // namespace

TEST (SavedStateReader, ReadsWhatJuceWritesAndNoPrefixOfIt)
{
    const auto tree = richTree();
    const auto block = bytesOf (tree);

    ASSERT_TRUE (wellFormed (block));
    // The round trip must give back a tree equivalent to the one written, so no property or child
    // may be lost or changed.
    EXPECT_TRUE (SavedStateReader::readTree (block.getData(), block.getSize()).isEquivalentTo (tree));

    // Every strict prefix, from zero bytes up to one short of the whole stream, must be refused,
    // so a truncation at any byte is detected.
    for (size_t length = 0; length < block.getSize(); ++length)
        EXPECT_FALSE (SavedStateReader::isWellFormed (block.getData(), length)) << length;
}

TEST (SavedStateReader, RefusesClaimsTheBytesCannotBack)
{
    // Largest positive int; each "huge" case claims this many items or bytes while the stream
    // holds only a few.
    constexpr int huge = 0x7fffffff;

    // Every tree case starts with the type name, then writeRest writes the counts and contents
    // that follow it.
    const auto treeWith = [] (auto&& writeRest) {
        return bytesOf ([&] (juce::MemoryOutputStream& out) {
            out.writeString ("PARAMETERS");
            writeRest (out);
        });
    };

    // One property named p whose var claims numBytes bytes and starts with marker, but only
    // payloadBytes zero bytes follow, then a child count of zero.
    const auto propertyWith = [&] (int numBytes, juce::uint8 marker, int payloadBytes) {
        return treeWith ([=] (juce::MemoryOutputStream& out) {
            out.writeCompressedInt (1);
            out.writeString ("p");
            out.writeCompressedInt (numBytes);
            out.writeByte (static_cast<char> (marker));
            out.writeRepeatedByte (0, static_cast<size_t> (payloadBytes));
            out.writeCompressedInt (0);
        });
    };

    // The var's byte count covers the marker byte, the text and the terminating zero, hence text
    // size + 2; marker 5 is the string marker the "huge string" case also uses.
    const auto propertyWithText = [&] (const std::string& text) {
        return treeWith ([=] (juce::MemoryOutputStream& out) {
            out.writeCompressedInt (1);
            out.writeString ("p");
            out.writeCompressedInt (static_cast<int> (text.size()) + 2);
            out.writeByte (5);
            out.write (text.data(), text.size());
            out.writeByte (0);
            out.writeCompressedInt (0);
        });
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // Each case breaks one rule: counts that are negative, larger than the remaining bytes can
    // back, or encoded in more bytes than an int holds; a var whose size disagrees with its marker
    // or overruns the data; and names, types or strings that are empty where a name is needed, not
    // valid UTF-8, or hold a NUL. In "count of 2^31", 0x84 is a header for four magnitude bytes
    // with the sign flag set, so the magnitude 2^31 exceeds any positive int; in "five-byte
    // count", the header 5 claims five bytes.
    const Case cases[] = {
        { "huge child count", treeWith ([] (auto& out) { out.writeCompressedInt (0); out.writeCompressedInt (huge); }) },
        { "huge property count", treeWith ([] (auto& out) { out.writeCompressedInt (huge); out.writeCompressedInt (0); }) },
        { "too many properties", treeWith ([] (auto& out) {
              // One property more than maxPropertiesPerTree, each with a distinct name and a void
              // value (byte count 0), so only the count limit can refuse it.
              out.writeCompressedInt (SavedStateReader::maxPropertiesPerTree + 1);
              for (int i = 0; i <= SavedStateReader::maxPropertiesPerTree; ++i)
              {
                  out.writeString ("p" + juce::String (i));
                  out.writeCompressedInt (0);
              }
              out.writeCompressedInt (0);
          }) },
        { "negative property count", treeWith ([] (auto& out) { out.writeCompressedInt (-1); out.writeCompressedInt (0); }) },
        { "negative child count", treeWith ([] (auto& out) { out.writeCompressedInt (0); out.writeCompressedInt (-1); }) },
        { "count of 2^31", treeWith ([] (auto& out) { out.writeByte ('\x84'); out.writeInt (static_cast<int> (0x80000000u)); out.writeCompressedInt (0); }) },
        { "five-byte count", treeWith ([] (auto& out) { out.writeByte (5); out.writeInt (1); out.writeByte (0); out.writeCompressedInt (0); }) },
        { "empty property name", treeWith ([] (auto& out) { out.writeCompressedInt (1); out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (0); }) },
        { "huge binary", propertyWith (huge, 8, 16) },
        { "huge string", propertyWith (huge, 5, 16) },
        { "huge unknown value", propertyWith (huge, 99, 16) },
        { "int with the size of a double", propertyWith (9, 1, 8) },
        { "double with the size of an int", propertyWith (5, 4, 4) },
        { "string without terminator", bytesOf ([] (auto& out) { out.writeString ("PARAMETERS"); out.writeCompressedInt (1); out.writeString ("p"); out.writeCompressedInt (3); out.writeByte (5); out.writeByte ('a'); out.writeByte ('b'); out.writeCompressedInt (0); }) },
        { "huge array count", bytesOf ([] (auto& out) { out.writeString ("P"); out.writeCompressedInt (1); out.writeString ("p"); out.writeCompressedInt (6); out.writeByte (7); out.writeCompressedInt (huge); out.writeCompressedInt (0); }) },
        { "invalid UTF-8 type", bytesOf ([] (auto& out) { out.writeByte ('\xff'); out.writeByte ('\xfe'); out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (0); }) },
        // JUCE's own UTF-8 check passes a lead byte followed by a plain character, then decodes it
        // into a different character, so a state holding it would save back as other bytes.
        { "lead byte without continuation", bytesOf ([] (auto& out) { out.writeString ("P"); out.writeCompressedInt (1); out.writeByte ('\xce'); out.writeByte ('\xce'); out.writeByte ('x'); out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (0); }) },
        { "surrogate in a string value", propertyWithText ("\xed\xa0\x80") },
        { "overlong encoding in a string value", propertyWithText ("\xc0\xaf") },
        { "NUL inside a string value", propertyWithText (std::string ("a\0b", 3)) },
        { "no type", bytesOf ([] (auto& out) { out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (0); }) },
    };

    // Both entry points are checked, so readTree must not accept anything isWellFormed refuses.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (wellFormed (c.bytes)) << c.what;
        EXPECT_FALSE (SavedStateReader::readTree (c.bytes.getData(), c.bytes.getSize()).isValid()) << c.what;
    }
}

TEST (SavedStateReader, RefusesDeepNestingBeforeJuceRecursesIntoIt)
{
    // Builds depth levels of nesting, either as trees with one child each or as one property
    // holding arrays of one array each.
    const auto nested = [] (int depth, bool inArrays) {
        return bytesOf ([=] (juce::MemoryOutputStream& out) {
            if (inArrays)
            {
                out.writeString ("P");
                out.writeCompressedInt (1);
                out.writeString ("p");
                // Arrays of one array each; the innermost is empty. Sizes count inwards.
                std::vector<int> sizes (static_cast<size_t> (depth));
                int inner = 2; // marker + element count of the innermost array
                // Sizes are worked out from the innermost level outwards because each array's byte
                // count includes its whole contents; e.g. the innermost is 2 bytes and the one
                // around it 1 + 2 + 2 + 2 = 7.
                for (int level = depth - 1; level >= 0; --level)
                {
                    sizes[static_cast<size_t> (level)] = inner;
                    juce::MemoryOutputStream sizeBytes;
                    sizeBytes.writeCompressedInt (inner);
                    inner = 1 + 2 + static_cast<int> (sizeBytes.getDataSize()) + inner; // marker, count 1, size
                }
                for (int level = 0; level < depth; ++level)
                {
                    // Each level writes its var size, the array marker 7 and its element count;
                    // only the innermost count is 0.
                    out.writeCompressedInt (sizes[static_cast<size_t> (level)]);
                    out.writeByte (7);
                    out.writeCompressedInt (level == depth - 1 ? 0 : 1);
                }
                // Child count of the tree that holds the property.
                out.writeCompressedInt (0);
                return;
            }

            // Each tree has type T, no properties and one child, except the last, which has none.
            for (int level = 0; level < depth; ++level)
            {
                out.writeString ("T");
                out.writeCompressedInt (0);
                out.writeCompressedInt (level == depth - 1 ? 0 : 1);
            }
        });
    };

    // Exactly maxNestingDepth levels are accepted and two more are refused; 200000 levels is far
    // beyond the limit.
    EXPECT_TRUE (wellFormed (nested (SavedStateReader::maxNestingDepth, false)));
    EXPECT_FALSE (wellFormed (nested (SavedStateReader::maxNestingDepth + 2, false)));
    EXPECT_FALSE (wellFormed (nested (200000, false)));

    // Four levels of arrays pass and 100000 are refused.
    EXPECT_TRUE (wellFormed (nested (4, true)));
    EXPECT_FALSE (wellFormed (nested (100000, true)));
}

TEST (SavedStateReader, RefusesOversizedData)
{
    juce::ValueTree tree ("P");
    // The blob alone is maxStateBytes long, so with the type name and framing the stream is longer
    // than the limit.
    tree.setProperty ("blob", juce::var (juce::MemoryBlock (SavedStateReader::maxStateBytes)), nullptr);
    EXPECT_FALSE (wellFormed (bytesOf (tree)));
}
