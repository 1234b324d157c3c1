#pragma once

#include "ChainLanes.h"
#include "ChannelState.h"

#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace ChannelChain::detail
{
// The feedback part of one or two channels (lanes 0 and 1): detector, knee, smoothing and gain.
//
// The knee works on the overshoot in knee widths, x = (over + k/2) / k: the target is 0 up to
// x = 0, (R - 1) k/2 x^2 up to x = 1 and (R - 1) (k x - k/2) above, the plain chain's rules with
// the scaling folded into the logarithm. Without a knee x is the overshoot in dB itself.
class Detector
{
public:
    Detector (ChannelState& c0, ChannelState* c1) noexcept
        : states { &c0, c1 }
    {
        const auto& s1 = c1 != nullptr ? *c1 : c0;
        auto pick = [&] (auto field) { return lanes (c0.*field, s1.*field); };

        const auto kneeWidthDb = pick (&ChannelState::kneeWidthDb);
        const auto kneeOn = _mm_cmpgt_ps (kneeWidthDb, zero());
        const auto halfKnee = _mm_and_ps (kneeOn, _mm_mul_ps (kneeWidthDb, splat (0.5f)));
        const auto ratioMinusOne = _mm_sub_ps (pick (&ChannelState::ratio), splat (1.0f));

        xPerDb = select (kneeOn, _mm_div_ps (splat (1.0f), kneeWidthDb), splat (1.0f));
        xPerOctave = _mm_mul_ps (xPerDb, splat (dbPerOctave));
        xAtUnity = _mm_mul_ps (_mm_sub_ps (halfKnee, pick (&ChannelState::thresholdDb)), xPerDb);
        kneeEnd = _mm_and_ps (kneeOn, splat (1.0f));
        kneeCurve = _mm_mul_ps (ratioMinusOne, halfKnee);
        aboveSlope = _mm_div_ps (ratioMinusOne, xPerDb);
        aboveOffset = kneeCurve;

        inputGain = pick (&ChannelState::inputGain);
        attackCoeff = pick (&ChannelState::attackCoeff);
        releaseCoeff = pick (&ChannelState::releaseCoeff);
        attackRest = _mm_sub_ps (splat (1.0f), attackCoeff);
        releaseRest = _mm_sub_ps (splat (1.0f), releaseCoeff);
        attackExponent = _mm_mul_ps (attackCoeff, splat (-octavesPerDb));
        attackRestExponent = _mm_mul_ps (attackRest, splat (-octavesPerDb));
        releaseExponent = _mm_mul_ps (releaseCoeff, splat (-octavesPerDb));
        releaseRestExponent = _mm_mul_ps (releaseRest, splat (-octavesPerDb));
        reductionDb = pick (&ChannelState::reductionDb);
        feedbackSample = c1 != nullptr ? pick (&ChannelState::feedbackSample) : lanes (c0.feedbackSample, 0.0f);

        for (size_t i = 0; i < 2; ++i)
            if (states[i] != nullptr)
            {
                highPass[i] = ! states[i]->sideChainEq.highPassBypassed;
                peak[i] = ! states[i]->sideChainEq.peakFlat;
            }

        if (isFiltered (0) || isFiltered (1))
        {
            hp = Mirror (filterOf (0, &SideChainEq::highPass), highPass[0], filterOf (1, &SideChainEq::highPass), highPass[1]);
            pk = Mirror (filterOf (0, &SideChainEq::peak), peak[0], filterOf (1, &SideChainEq::peak), peak[1]);
            hp.takeState (filterOf (0, &SideChainEq::highPass), highPass[0], filterOf (1, &SideChainEq::highPass), highPass[1]);
            pk.takeState (filterOf (0, &SideChainEq::peak), peak[0], filterOf (1, &SideChainEq::peak), peak[1]);
        }
    }

    bool isFiltered (size_t channel) const noexcept { return highPass[channel] || peak[channel]; }

    // n frames of interleaved input (x0 x1 x0 x1 ..., before the input gain, zeros up to a whole
    // register) to interleaved gain-reduced output.
    void run (const float* x, float* y, int n) noexcept
    {
        if (isFiltered (0) || isFiltered (1))
            runFiltered (x, y, n);
        else
            runUnfiltered (x, y, n);
    }

    // Writes the reduction and detector sample back; returns whether a detector filter produced a
    // non-finite value.
    std::array<bool, 2> finish() noexcept
    {
        if (isFiltered (0) || isFiltered (1))
        {
            hp.handStateBack (filterOf (0, &SideChainEq::highPass), highPass[0], filterOf (1, &SideChainEq::highPass), highPass[1]);
            pk.handStateBack (filterOf (0, &SideChainEq::peak), peak[0], filterOf (1, &SideChainEq::peak), peak[1]);
        }

        alignas (16) float r[4], d[4], check[4];
        _mm_store_ps (r, reductionDb);
        _mm_store_ps (d, feedbackSample);
        _mm_store_ps (check, detectorCheck);
        std::array<bool, 2> filterNonFinite {};

        for (size_t i = 0; i < 2; ++i)
            if (states[i] != nullptr)
            {
                states[i]->reductionDb = r[i];
                states[i]->feedbackSample = d[i];
                filterNonFinite[i] = isFiltered (i) && ! std::isfinite (check[i]);
            }

        return filterNonFinite;
    }

private:
    std::array<ChannelState*, 2> states;
    std::array<bool, 2> highPass {}, peak {};
    __m128 xPerDb, xPerOctave, xAtUnity, kneeEnd, kneeCurve, aboveSlope, aboveOffset;
    __m128 inputGain, attackCoeff, releaseCoeff, attackRest, releaseRest;
    __m128 attackExponent, attackRestExponent, releaseExponent, releaseRestExponent;
    __m128 reductionDb, feedbackSample;
    __m128 detectorCheck = zero(); // becomes NaN once a filtered detector value is NaN or infinite
    __m128 nextX = zero();         // the next sample's x, when the last piece was unfiltered
    bool xCarried = false;

    // x for a detector sample. The plain chain's 1e-8 guard and -100 dB floor are left out: they
    // matter far below the knee, where the target is 0 either way; wherever the level is near
    // enough to the knee to give a target (-36 dB and up) the guard moves it by under 6e-6 dB.
    __m128 xOf (__m128 d) const noexcept
    {
        return FastMath::scaledLog2 (abs (d), xPerOctave, xAtUnity);
    }

    struct Step
    {
        __m128 reductionDb, exponent; // the new reduction, and -reductionDb log2 (10) / 20
    };

    // The knee's target, then one step of the reduction's smoothing towards it. Every rule is
    // computed and one selected: a branch would be mispredicted about as often as the signal
    // crosses the knee.
    Step smoothedReduction (__m128 x, __m128 r) const noexcept
    {
        const auto inKnee = _mm_and_ps (_mm_cmpgt_ps (x, zero()), _mm_mul_ps (kneeCurve, _mm_mul_ps (x, x)));
        const auto above = _mm_sub_ps (_mm_mul_ps (aboveSlope, x), aboveOffset);
        const auto target = select (_mm_cmpge_ps (x, kneeEnd), above, inKnee); // never negative
        const auto attacking = _mm_cmpgt_ps (target, abs (r));

        // c r + (1 - c) target for both coefficients, then the one that applies. At high ratios
        // the target runs to thousands of dB; in this form its rounding is scaled down by 1 - c.
        // The gain's exponent comes the same way beside it rather than after it.
        auto smooth = [&] (__m128 c, __m128 rest) { return _mm_add_ps (_mm_mul_ps (c, r), _mm_mul_ps (rest, target)); };
        return { select (attacking, smooth (attackCoeff, attackRest), smooth (releaseCoeff, releaseRest)),
                 select (attacking, smooth (attackExponent, attackRestExponent), smooth (releaseExponent, releaseRestExponent)) };
    }

    // 2^exponent times a, and 0 from 100 dB of reduction (or a NaN one) on. Past about 750 dB the
    // exponent is out of exp2Times' range; the result is masked out then anyway.
    static __m128 reduce (__m128 a, __m128 exponent, __m128 r) noexcept
    {
        return _mm_and_ps (_mm_cmplt_ps (r, splat (100.0f)), FastMath::exp2Times (exponent, a));
    }

    using Filter = juce::dsp::IIR::Filter<float>;

    // One biquad of each lane, followed alongside the JUCE filter it mirrors: its state is taken
    // from the filter when the block starts and handed back when it ends, and in between the
    // mirror works the filter's output out with the very operations the filter uses, so the
    // output is the filter's own to the last bit while the filter itself sits the block out.
    // A filter is only ever switched on by SideChainEq::updateCoefficients, which always writes
    // second-order designs, so every filter that is on is a biquad.
    struct Mirror
    {
        __m128 on = zero(), b0 = splat (1.0f), b1 = zero(), b2 = zero(), a1 = zero(), a2 = zero();
        __m128 s = zero(), s1 = zero(); // the filter's two state values

        Mirror() = default;

        Mirror (Filter* f0, bool on0, Filter* f1, bool on1) noexcept
        {
            jassert (! on0 || f0->coefficients->getFilterOrder() == 2);
            jassert (! on1 || f1->coefficients->getFilterOrder() == 2);

            // A lane whose filter is off is a bypass.
            auto c = [] (Filter* f, bool active, int i, float bypass) {
                return active ? f->coefficients->getRawCoefficients()[i] : bypass;
            };
            on = _mm_cmpneq_ps (lanes (on0 ? 1.0f : 0.0f, on1 ? 1.0f : 0.0f), zero());
            b0 = lanes (c (f0, on0, 0, 1.0f), c (f1, on1, 0, 1.0f));
            b1 = lanes (c (f0, on0, 1, 0.0f), c (f1, on1, 1, 0.0f));
            b2 = lanes (c (f0, on0, 2, 0.0f), c (f1, on1, 2, 0.0f));
            a1 = lanes (c (f0, on0, 3, 0.0f), c (f1, on1, 3, 0.0f));
            a2 = lanes (c (f0, on0, 4, 0.0f), c (f1, on1, 4, 0.0f));
        }

        __m128 output (__m128 x) const noexcept
        {
            return select (on, _mm_add_ps (_mm_mul_ps (b0, x), s), x);
        }

        // After the filter took x and gave y (JUCE's order of operations).
        void advance (__m128 x, __m128 y) noexcept
        {
            s = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s1);
            s1 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        }

        // Takes the state of the filters that are on. They hold none until handStateBack.
        void takeState (Filter* f0, bool on0, Filter* f1, bool on1) noexcept
        {
            alignas (16) float v[4] {}, v1[4] {};

            if (on0)
                std::tie (v[0], v1[0]) = getState (*f0);
            if (on1)
                std::tie (v[1], v1[1]) = getState (*f1);

            s = _mm_load_ps (v);
            s1 = _mm_load_ps (v1);
        }

        // Leaves the state in the filters that are on, as if they had taken every sample.
        void handStateBack (Filter* f0, bool on0, Filter* f1, bool on1) const noexcept
        {
            if (on0)
                setState (*f0, lane0 (s), lane0 (s1));
            if (on1)
                setState (*f1, lane1 (s), lane1 (s1));
        }

        // A biquad's state is only reached through its public interface, by putting a design of
        // our own in for a moment. Through the design (0, 0, 0; 0, 0) a sample of -0 comes out as
        // 0 * -0 + s0 = s0 and moves s1 up to be the next one out. Only a zero's sign may change,
        // which no later non-zero value depends on.
        static std::pair<float, float> getState (Filter& f) noexcept
        {
            const auto design = swapDesign (f, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f });
            const auto s0 = f.processSample (-0.0f);
            const auto s1 = f.processSample (-0.0f);
            swapDesign (f, design);
            return { s0, s1 };
        }

        // Reset to -0, then a sample of 1 through the design (0, s0, s1; 0, 0): the output is +0,
        // and the state comes out as (s0 - 0 * 0) + -0 and s1 - 0 * 0: s0 and s1 exactly, zeros'
        // signs, infinities and NaNs included.
        static void setState (Filter& f, float s0, float s1) noexcept
        {
            f.reset (-0.0f);
            const auto design = swapDesign (f, { 0.0f, s0, s1, 0.0f, 0.0f });
            f.processSample (1.0f);
            swapDesign (f, design);
        }

        // Writes (b0, b1, b2, a1, a2) into the filter's coefficients and returns the old ones. The
        // filter stays a biquad throughout, so it keeps its state.
        static std::array<float, 5> swapDesign (Filter& f, const std::array<float, 5>& design) noexcept
        {
            auto* c = f.coefficients->getRawCoefficients();
            std::array<float, 5> old;
            std::copy (c, c + 5, old.begin());
            std::copy (design.begin(), design.end(), c);
            return old;
        }
    };

    Mirror hp, pk; // while a filter is on, its mirror holds its state

    Filter* filterOf (size_t channel, Filter SideChainEq::*which) const noexcept
    {
        return states[channel] != nullptr ? &(states[channel]->sideChainEq.*which) : nullptr;
    }

    // Sample by sample: the previous output through the detector filters' mirrors, its level, the
    // knee, the smoothing and the gain.
    void runFiltered (const float* x, float* y, int n) noexcept
    {
        auto r = reductionDb;
        auto out = feedbackSample;

        // On the feedback path the two filters count as one: p (h (v)) = k v + o, with
        // k = b0p b0h and o = b0p sh + sp worked out from the state ahead of time, one multiply
        // and one add instead of two of each. It rounds differently from the filters (by a few
        // parts in 10^7 of the larger of their terms); their own outputs, for their state and the
        // finiteness check, are still worked out exactly, beside it. Where a lane's filter is off,
        // its b0 is 1 and its state counts as 0, and the level is the other filter's output to
        // the bit.
        const auto k = _mm_mul_ps (pk.b0, hp.b0);
        const auto offset = [this] {
            return _mm_add_ps (_mm_mul_ps (pk.b0, _mm_and_ps (hp.on, hp.s)), _mm_and_ps (pk.on, pk.s));
        };
        auto o = offset();

        for (int j = 0; j < n; ++j)
        {
            const auto in = out;
            const auto level = _mm_add_ps (_mm_mul_ps (k, in), o);
            const auto h = hp.output (in);
            const auto d = pk.output (h);
            hp.advance (in, h);
            pk.advance (h, d);
            o = offset();

            detectorCheck = _mm_add_ps (detectorCheck, _mm_mul_ps (d, zero()));
            const auto step = smoothedReduction (xOf (level), r);
            r = step.reductionDb;
            out = reduce (_mm_mul_ps (inputGain, loadPair (x + 2 * j)), step.exponent, r);
            storePair (y + 2 * j, out);
        }

        reductionDb = r;
        feedbackSample = out;
        xCarried = false;
    }

    // Without filters the detector hears y = g a, whose level is that of a less the reduction
    // (or nothing from 100 dB of reduction on, where g is 0). The level of a is known for the
    // whole piece ahead of the loop and the gains are computed after it.
    void runUnfiltered (const float* x, float* y, int n) noexcept
    {
        alignas (16) float xOfA[2 * chunkFrames];
        alignas (16) float reduction[2 * chunkFrames];
        const auto numFloats = 2 * n;

        for (int i = 0; i < numFloats; i += 4)
            _mm_store_ps (xOfA + i, xOf (_mm_mul_ps (inputGain, _mm_load_ps (x + i))));

        auto xNext = xCarried ? nextX : xOf (feedbackSample);
        auto r = reductionDb;

        for (int j = 0; j < n; ++j)
        {
            r = smoothedReduction (xNext, r).reductionDb;
            storePair (reduction + 2 * j, r);
            xNext = select (_mm_cmplt_ps (r, splat (100.0f)), _mm_sub_ps (loadPair (xOfA + 2 * j), _mm_mul_ps (r, xPerDb)),
                            splat (-infinity));
        }

        // The gains below go a whole register at a time, so an odd piece's last one is half
        // padding: zero reduction there, as the input's padding is zero.
        if (n % 2 != 0)
            storePair (reduction + numFloats, zero());

        for (int i = 0; i < numFloats; i += 4)
        {
            const auto ri = _mm_load_ps (reduction + i);
            _mm_store_ps (y + i, reduce (_mm_mul_ps (inputGain, _mm_load_ps (x + i)), _mm_mul_ps (ri, splat (-octavesPerDb)), ri));
        }

        reductionDb = r;
        feedbackSample = loadPair (y + numFloats - 2);
        nextX = xNext;
        xCarried = true;
    }
};
} // namespace ChannelChain::detail
