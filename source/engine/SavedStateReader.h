#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Reads a value tree from a saved-state blob without trusting it. JUCE's stream reader believes
// every size and count it reads (and accepts a stream cut short as a smaller valid tree), so the
// bytes are walked first, exactly as JUCE will consume them, and handed over only when well formed.
namespace SavedStateReader
{
// Limits far above anything the processor writes (about 1.5 kB, depth 2, at most 29 properties).
inline constexpr size_t maxStateBytes = 1 << 20;
inline constexpr int maxNestingDepth = 32;
inline constexpr int maxPropertiesPerTree = 1024;

// True when the bytes start with one complete tree in JUCE's binary format: every string ends
// inside the data and is strict UTF-8 (so it saves back as the same bytes), no count is negative or larger than the bytes left, every
// value takes exactly the bytes its size claims, and the limits above hold. Trailing bytes are allowed.
bool isWellFormed (const void* data, size_t numBytes);

// The tree the bytes hold, or an invalid tree when isWellFormed is false.
juce::ValueTree readTree (const void* data, size_t numBytes);
} // namespace SavedStateReader
