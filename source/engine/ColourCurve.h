#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// The colour stage's curve for one block: s = y + 0.15 A y^2 - 0.08 A y^3 for the colour amount
// A (0..1). The cubic turns back beyond its turning points (at A = 1 below y = -1.51 and above
// y = 2.76), which would fold loud peaks over and even flip their sign, so y is held at the
// turning points first: beyond them the curve keeps its extreme value; between them it is the
// plain polynomial, bit for bit.
struct ColourCurve
{
    float square, cube, lowest, highest;

    explicit ColourCurve (float amount) noexcept
        : square (0.15f * amount), cube (0.08f * amount)
    {
        // s'(y) = 1 + 2 square y - 3 cube y^2 = 0; with no cube term the curve turns nowhere.
        const auto p = static_cast<double> (square), q = static_cast<double> (cube);
        const auto root = std::sqrt (p * p + 3.0 * q);
        lowest = q > 0.0 ? static_cast<float> ((p - root) / (3.0 * q)) : -std::numeric_limits<float>::infinity();
        highest = q > 0.0 ? static_cast<float> ((p + root) / (3.0 * q)) : std::numeric_limits<float>::infinity();
    }

    float operator() (float y) const noexcept
    {
        // max and min in this order let a NaN through, as the plain polynomial would.
        y = std::min (std::max (y, lowest), highest);
        return y + square * (y * y) - cube * (y * y * y);
    }
};
