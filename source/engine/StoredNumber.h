#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads a value from a saved state as a number. JUCE turns any text into a number (the text "abc"
// into 0) and passes NaN and infinity on, so a value that is not plainly a finite number is told
// apart here and the caller decides what stands in for it.
namespace StoredNumber
{
// The value as a finite number: an integer, a double or a bool (0 or 1), or text that is nothing
// but a decimal number (surrounding whitespace allowed). Empty for anything else, and for NaN and
// the infinities in any form.
std::optional<double> readFinite (const juce::var& value);
} // namespace StoredNumber
