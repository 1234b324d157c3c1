#include "SavedStateReader.h"

#include <limits>

namespace
{
// Type markers of JUCE's var stream format (juce_Variant.cpp).
enum VarMarker : juce::uint8
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// Strict UTF-8 without NUL: JUCE's own check lets through lead bytes without continuation bytes,
// which it then decodes into text that saves back as different bytes.
bool isStrictUtf8 (const juce::uint8* text, size_t length)
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            if (lead == 0)
                return false;

            ++i;
            continue;
        }

        size_t numExtra = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            numExtra = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            numExtra = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            numExtra = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (length - i - 1 < numExtra)
            return false;

        for (size_t k = 1; k <= numExtra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += numExtra + 1;
    }

    return true;
}

// Walks the bytes the way ValueTree::readFromStream and var::readFromStream consume them.
class StreamScanner final
{
public:
    StreamScanner (const juce::uint8* bytes, size_t numBytes) : data (bytes), end (numBytes) {}

    bool scanTree (int depth)
    {
        if (depth > SavedStateReader::maxNestingDepth || ! scanString())
            return false;

        int numProperties = 0;

        // A property takes at least three bytes: a one-character name, its terminator, a size byte.
        if (! readCount (numProperties, 3) || numProperties > SavedStateReader::maxPropertiesPerTree)
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! scanString() || ! scanVar (depth + 1))
                return false;

        int numChildren = 0;

        // A child takes at least four bytes: a one-character type, its terminator and two counts.
        if (! readCount (numChildren, 4))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! scanTree (depth + 1))
                return false;

        return true;
    }

private:
    size_t remaining() const { return end - pos; }

    bool readCompressedInt (int& result)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = data[pos++];
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || remaining() < numBytes)
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32> (data[pos + i]) << (8 * i);

        pos += numBytes;

        // JUCE negates the magnitude as an int, which overflows for 2^31 and above.
        if (magnitude > static_cast<juce::uint32> (std::numeric_limits<int>::max()))
            return false;

        result = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A count must not be negative and its items, each at least minItemBytes long, must fit in the data.
    bool readCount (int& count, size_t minItemBytes)
    {
        return readCompressedInt (count) && count >= 0 && static_cast<size_t> (count) <= remaining() / minItemBytes;
    }

    // A non-empty, zero-terminated UTF-8 string, as written by OutputStream::writeString.
    bool scanString()
    {
        const auto* start = data + pos;
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));

        if (terminator == nullptr || terminator == start)
            return false;

        const auto length = static_cast<size_t> (terminator - start);

        if (! isStrictUtf8 (start, length))
            return false;

        pos += length + 1;
        return true;
    }

    bool scanVar (int depth)
    {
        if (depth > SavedStateReader::maxNestingDepth)
            return false;

        int numBytes = 0;

        if (! readCompressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true; // read back as an empty var, nothing more consumed

        const auto payloadBytes = static_cast<size_t> (numBytes) - 1;

        if (remaining() < 1 || remaining() - 1 < payloadBytes)
            return false;

        const auto marker = data[pos++];
        const auto payloadEnd = pos + payloadBytes;

        // The payload lies within the data (checked above), so taking it whole cannot run past it.
        const auto takePayload = [this, payloadEnd] {
            pos = payloadEnd;
            return true;
        };

        switch (marker)
        {
            case markerInt: return payloadBytes == 4 && takePayload();
            case markerInt64: return payloadBytes == 8 && takePayload();
            case markerDouble: return payloadBytes == 8 && takePayload();
            case markerBoolTrue:
            case markerBoolFalse: return payloadBytes == 0;

            case markerString:
                // Written with one terminator, so the text ends exactly at the payload's end.
                return payloadBytes > 0 && data[payloadEnd - 1] == 0 && isStrictUtf8 (data + pos, payloadBytes - 1)
                       && takePayload();

            case markerArray:
            {
                const auto savedEnd = end;
                end = payloadEnd;
                int numElements = 0;
                auto ok = readCount (numElements, 1);

                for (int i = 0; ok && i < numElements; ++i)
                    ok = scanVar (depth + 1);

                ok = ok && pos == payloadEnd;
                end = savedEnd;
                return ok;
            }

            case markerBinary:
            default:
                // Binary data is copied and unknown types are skipped: both take exactly the payload.
                return takePayload();
        }
    }

    const juce::uint8* data;
    size_t end;
    size_t pos = 0;
};
} // namespace

namespace SavedStateReader
{
bool isWellFormed (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStateBytes)
        return false;

    StreamScanner scanner (static_cast<const juce::uint8*> (data), numBytes);
    return scanner.scanTree (0);
}

juce::ValueTree readTree (const void* data, size_t numBytes)
{
    if (! isWellFormed (data, numBytes))
        return {};

    return juce::ValueTree::readFromData (data, numBytes);
}
} // namespace SavedStateReader
