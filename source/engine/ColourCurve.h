#pragma once

#include <xmmintrin.h> // SSE: always there on x86-64

#include <cmath>
#include <limits>

// The colour stage's curve for one block: s = y + 0.15 A y^2 - 0.08 A y^3 for the colour amount
// A (0..1). The cubic turns back beyond its turning points (at A = 1 below y = -1.51 and above
// y = 2.76), which would fold loud peaks over and even flip their sign, so y is held at the
// turning points first: beyond them the curve keeps its extreme value; between them it is the
// plain polynomial, bit for bit.
//
// The chain evaluates it four samples at a time (Lanes); the one-sample form runs the very same
// instructions in one lane, so whatever holds for one holds for the other.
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

    // The curve's values in registers, made once before a loop over a block.
    struct Lanes
    {
        __m128 square, cube, lowest, highest;

        __m128 operator() (__m128 y) const noexcept
        {
            // max and min return their second operand when one is NaN, so a NaN passes, as it
            // would through the plain polynomial (the chain's recovery relies on it).
            y = _mm_min_ps (highest, _mm_max_ps (lowest, y));
            const auto y2 = _mm_mul_ps (y, y);
            return _mm_sub_ps (_mm_add_ps (y, _mm_mul_ps (square, y2)), _mm_mul_ps (cube, _mm_mul_ps (y2, y)));
        }
    };

    Lanes lanes() const noexcept
    {
        return { _mm_set1_ps (square), _mm_set1_ps (cube), _mm_set1_ps (lowest), _mm_set1_ps (highest) };
    }

    float operator() (float y) const noexcept { return _mm_cvtss_f32 (lanes() (_mm_set_ss (y))); }
};
