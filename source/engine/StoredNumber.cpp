#include "StoredNumber.h"

#include <charconv>
#include <cmath>

namespace StoredNumber
{
std::optional<double> readFinite (const juce::var& value)
{
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        number = static_cast<double> (value);
    }
    else if (value.isString())
    {
        // from_chars reads the C locale's decimal format whatever the process locale is, and the
        // whole text must be the number.
        const auto text = value.toString().trim();
        const auto* begin = text.toRawUTF8();
        const auto* end = begin + text.getNumBytesAsUTF8();
        const auto [stop, error] = std::from_chars (begin, end, number);

        if (begin == end || error != std::errc() || stop != end)
            return std::nullopt;
    }
    else
    {
        return std::nullopt;
    }

    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}
} // namespace StoredNumber
