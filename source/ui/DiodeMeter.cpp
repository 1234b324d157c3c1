#include "DiodeMeter.h"

#include "MeterPoll.h"
#include "Theme.h"

#include <cmath>

DiodeMeter::DiodeMeter (const std::atomic<float>* clipAmount, const std::atomic<float>* powerValueSource)
    : amountSource (clipAmount), powerValue (powerValueSource)
{
    startTimer (MeterPoll::intervalMs);
}

DiodeMeter::~DiodeMeter()
{
    stopTimer();
}

void DiodeMeter::timerCallback()
{
    tick();
}

void DiodeMeter::parentHierarchyChanged()
{
    // On a parent, the backdrop carries the parent's background: the meter paints every pixel.
    setOpaque (getParentComponent() != nullptr);
}

bool DiodeMeter::tick()
{
    // Comes to rest within a hundred-thousandth: a hundredth of a pixel of the widest bar.
    const MeterPoll::Ballistics ballistics { 0.0f, 1.0f, 0.45f, 0.1f, 1.0e-5f };

    return MeterPoll::poll (
        *powerValue, powerOn, displayAmount, ballistics,
        [this] (bool) { return amountSource->load(); },
        [this] { return Look { displayAmount, powerOn }; },
        painted,
        [this] (const std::optional<Look>&, const Look&) { repaint(); });
}

juce::String DiodeMeter::formatReadout (float amount, bool isPowerOn)
{
    return juce::String (isPowerOn ? static_cast<double> (amount) * 100.0 : 0.0, 1) + "%";
}

void DiodeMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // The amount the last tick asked to show: a repaint for any other reason shows the same.
    const auto amount = painted.has_value() ? painted->amount : displayAmount;
    const auto dim = powerOn ? 1.0f : MeterPoll::dimmedAlpha;
    const auto dc = powerOn ? Theme::levelColour (amount) : Theme::Palette::labelGrey;

    const auto window = Theme::meterWindow (w, h);

    // The panel beneath dims with the power, so the backdrop follows it.
    backdrop.draw (g, *this, powerOn ? 1 : 0, [w, h] (juce::Graphics& sg) { Theme::drawMeterBezel (sg, w, h); });

    // Inner area 6 px in: scope square on the left, then the bar area and a 90 px readout column.
    const auto wi = std::max (w - 12.0f, 0.0f);
    const auto hi = std::max (h - 12.0f, 0.0f);
    const auto s = std::min (wi, hi);
    const auto gap = std::min (wi - s, 10.0f);
    const auto tw = wi - s - gap;
    const auto bx = 6.0f + s + gap;
    const auto bw = tw - 100.0f;
    const auto readoutX = bx + bw + 10.0f;

    // Scope: the radius follows the inner height, not the square.
    {
        const auto cx = 6.0f + s / 2.0f;
        const auto cy = 6.0f + hi / 2.0f;
        const auto r = 0.48f * hi;
        const juce::Rectangle<float> disc { cx - r, cy - r, 2.0f * r, 2.0f * r };

        g.setColour (dc.withAlpha (0.1f * dim));
        g.fillEllipse (disc);
        g.setColour (dc.withAlpha (0.7f * dim));
        g.drawEllipse (disc, 1.4f);

        g.setColour (dc.withAlpha (0.12f * dim));
        g.drawLine (cx - 0.8f * r, cy, cx + 0.8f * r, cy, 0.6f);
        g.drawLine (cx, cy - 0.8f * r, cx, cy + 0.8f * r, 0.6f);

        // Two sine cycles through a tanh drive: k = 1 is a gently flattened sine, k = 8 nearly square.
        const auto drive = 1.0f + 7.0f * amount;
        juce::Path trace;

        for (int i = 0; i < 48; ++i)
        {
            const auto t = static_cast<float> (i) / 47.0f;
            const auto x = cx - 0.85f * r + 1.7f * r * t;
            const auto y = cy - 0.62f * r * std::tanh (drive * std::sin (4.0f * juce::MathConstants<float>::pi * t)) / std::tanh (drive);

            if (i == 0)
                trace.startNewSubPath (x, y);
            else
                trace.lineTo (x, y);
        }

        g.setColour (dc.withAlpha (0.3f * dim));
        g.strokePath (trace, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (dc.withAlpha (dim));
        g.strokePath (trace, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const auto n = segmentCount;

    if (n > 0)
    {
        const auto nf = static_cast<float> (n);
        const auto d = std::min ((bw - 2.0f * (nf - 1.0f)) / nf, 9.0f);
        const auto rowWidth = nf * d + 2.0f * (nf - 1.0f);
        const auto x0 = bx + (bw - rowWidth) / 2.0f;
        const auto centreY = 6.0f + 0.21f * hi;
        const auto litCount = powerOn ? static_cast<int> (std::round (nf * amount)) : 0;

        for (int j = 0; j < n; ++j)
        {
            const juce::Rectangle<float> box { x0 + static_cast<float> (j) * (d + 2.0f), centreY - d / 2.0f, d, d };
            // A single LED takes the cold end of the palette rather than dividing by zero.
            const auto colour = Theme::levelColour (n > 1 ? static_cast<float> (j) / (nf - 1.0f) : 0.0f);

            Theme::drawMeterLed (g, box, colour, j < litCount);
        }
    }

    const auto trackGap = std::min (6.0f, 0.58f * hi);
    const auto ty = 6.0f + 0.42f * hi + trackGap;
    const auto th = 0.58f * hi - trackGap;

    g.setColour (Theme::Palette::unlitLamp);
    g.fillRoundedRectangle (bx, ty, bw, th, th / 2.0f);

    if (powerOn && amount > 0.002f)
    {
        const auto fw = std::max (amount * bw, 0.0f);
        g.setGradientFill (juce::ColourGradient (Theme::levelColour (0.0f), bx, ty, dc, bx + fw, ty, false));
        g.fillRoundedRectangle (bx, ty, fw, th, th / 2.0f);

        g.setColour (Theme::Palette::white.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (bx, ty, fw, std::min (th, 0.4f * th), 0.3f * th);
    }

    g.setColour (Theme::Palette::housing);
    g.drawRoundedRectangle (bx + 0.5f, ty + 0.5f, std::max (bw - 1.0f, 0.0f), std::max (th - 1.0f, 0.0f), th / 2.0f, 1.0f);

    g.setColour (dc.withAlpha (dim));
    g.setFont (Theme::boldFont (std::min (0.66f * hi * 0.82f, 28.0f)));
    g.drawFittedText (formatReadout (amount, powerOn),
                      juce::Rectangle<float> (readoutX, 6.0f, 90.0f, 0.66f * hi).toNearestInt(),
                      juce::Justification::centred,
                      1);

    g.setColour (Theme::Palette::labelGrey.withAlpha (dim));
    g.setFont (Theme::boldFont (10.0f).withExtraKerningFactor (0.18f));
    g.drawFittedText ("THD",
                      juce::Rectangle<float> (readoutX, 6.0f + 0.66f * hi, 90.0f, 0.34f * hi).toNearestInt(),
                      juce::Justification::centred,
                      1);

    Theme::drawClippedGlassReflection (g, window, 5.0f);
}
