/*
 * Draws a three-bladed emblem inside a wobbly ring with drips and splatter dots, and animates a
 * glitch whenever either clip flag is set. The timer calls advanceGlitch on each poll. It starts a
 * glitch at level 1 with a fresh random jitter, lowers the level by a fixed step each tick, and
 * asks for a repaint while the level is above zero. paint reads the level, jitter and frame
 * counter left by the last tick. At level zero it draws the plain amber symbol; otherwise it
 * layers two stretched coloured ghosts, a white flash and a flickering main image, all built by
 * drawNuclearSymbol.
 */
#include "NuclearLogo.h"

#include "MeterPoll.h"
#include "Theme.h"

namespace
{
constexpr int pollIntervalMs = MeterPoll::intervalMs;
// Starting from 1, the level goes 0.955, 0.91 and so on: 22 steps leave about 0.01, and the 23rd
// clamps it to 0.
constexpr float glitchDecayPerTick = 0.045f;
const juce::Colour logoAmber { 0xffffc400 };
const juce::Colour ghostRed = Theme::Palette::pureRed;
const juce::Colour ghostCyan = Theme::Palette::cyan;

// The point at distance d along angle a (radians, 0 at 12 o'clock, clockwise).
juce::Point<float> polar (juce::Point<float> centre, float d, float a) noexcept
{
    return { centre.x + d * std::sin (a), centre.y - d * std::cos (a) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
}

// A drip's angle on the ring in degrees, with its length and top width as fractions of bigR in
// drawNuclearSymbol.
struct Drip
{
    float angleDeg, lengthFactor, widthFactor;
};

// A dot's angle in degrees, its distance as a multiple of ringRadius, and its diameter in pixels,
// which does not scale with the component as the rest of the symbol does.
struct Splatter
{
    float angleDeg, radiusFactor, diameterPx;
};

// clang-format off
constexpr Drip drips[] = { { 20.0f, 0.18f, 0.10f }, { 55.0f, 0.28f, 0.14f }, { 95.0f, 0.40f, 0.16f },
                           { 135.0f, 0.26f, 0.13f }, { 168.0f, 0.42f, 0.17f }, { 200.0f, 0.32f, 0.14f },
                           { 235.0f, 0.40f, 0.16f }, { 270.0f, 0.22f, 0.11f }, { 305.0f, 0.15f, 0.10f },
                           { 340.0f, 0.24f, 0.11f } };
// clang-format on

// clang-format off
constexpr Splatter splatters[] = { { 10.0f, 1.20f, 4.5f }, { 48.0f, 1.30f, 2.8f }, { 80.0f, 1.14f, 3.6f },
                                   { 118.0f, 1.32f, 2.4f }, { 150.0f, 1.18f, 3.2f }, { 185.0f, 1.28f, 4.2f },
                                   { 218.0f, 1.16f, 2.8f }, { 250.0f, 1.24f, 4.6f }, { 285.0f, 1.12f, 2.4f },
                                   { 315.0f, 1.27f, 3.4f }, { 350.0f, 1.15f, 3.8f } };
// clang-format on
} // namespace

NuclearLogo::NuclearLogo (const std::atomic<bool>* inputFlag, const std::atomic<bool>* outputFlag)
    : inputClippedFlag (inputFlag),
      outputClippedFlag (outputFlag)
{
    // The timer runs for the logo's whole life, so the flags are polled even while idle; only the
    // repaint is skipped then.
    startTimer (pollIntervalMs);
}

NuclearLogo::~NuclearLogo()
{
    stopTimer();
}

void NuclearLogo::timerCallback()
{
    advanceGlitch();
}

bool NuclearLogo::advanceGlitch()
{
    // A new clip restarts the animation only once the previous one has nearly died away.
    const auto clipped = inputClippedFlag->load() || outputClippedFlag->load();

    if (clipped && glitch < 0.05f)
    {
        glitch = 1.0f;
        // From a fresh start the restart test first passes on the 23rd tick, when about 0.01 is
        // left. The jitter spans ±11 px across and ±8 px down.
        jitterX = (random.nextFloat() - 0.5f) * 22.0f;
        jitterY = (random.nextFloat() - 0.5f) * 16.0f;
    }

    // An idle logo neither counts frames nor repaints. The tick that brings the level to 0 still
    // repaints, so the plain symbol replaces the last glitch frame.
    if (glitch <= 0.0f)
        return false;

    ++frameCounter;
    glitch = std::max (glitch - glitchDecayPerTick, 0.0f);
    repaint();
    return true;
}

void NuclearLogo::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto r = std::min (w, h) * 0.5f;
    const juce::Point<float> centre (w * 0.5f, h * 0.5f);

    if (glitch <= 0.0f)
    {
        drawNuclearSymbol (g, centre, r, logoAmber);
        return;
    }

    const auto level = glitch;
    // Jitter shrinks with the level, so the ghosts slide back onto the centre as the glitch fades.
    const auto jx = level * jitterX;
    const auto jy = level * jitterY;
    // Odd frames squeeze sideways and stretch vertically, even frames do the reverse; scaling y by
    // 1/stretch keeps each ghost's area about the same.
    const auto sign = (frameCounter % 2 != 0) ? -1.0f : 1.0f;
    const auto stretch = 1.0f + 0.12f * level * sign;
    // While the level is above 0.5, every third frame leaves out the main image, so only the
    // ghosts show and the emblem flickers.
    const auto dropMain = level > 0.5f && frameCounter % 3 == 0;

    const auto drawGhost = [&] (juce::Point<float> ghostCentre, juce::Colour colour) {
        // Restores the transform after each ghost, so its stretch never reaches the other ghost or
        // the main image.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (stretch, 1.0f / stretch, ghostCentre.x, ghostCentre.y));
        drawNuclearSymbol (g, ghostCentre, r, colour);
    };

    drawGhost ({ centre.x + jx, centre.y - jy }, ghostRed.withAlpha (std::min (0.85f * level, 1.0f)));
    drawGhost ({ centre.x - jx, centre.y + jy }, ghostCyan.withAlpha (std::min (0.75f * level, 1.0f)));

    // The first paint already sees 0.955, because the level is set and decayed in the same tick.
    // That gives flash alpha 0.21, then 0.12 and 0.03, before the level falls below 0.85.
    if (level > 0.85f)
    {
        g.setColour (Theme::Palette::white.withAlpha ((level - 0.85f) * 2.0f));
        fillCircle (g, centre, r);
    }

    // The main image moves by half the jitter and turns 70% of the way to red at full level, going
    // back to plain amber as the glitch fades.
    if (! dropMain)
        drawNuclearSymbol (g, { centre.x + 0.5f * jx, centre.y + 0.5f * jy }, r,
                           logoAmber.interpolatedWith (ghostRed, 0.7f * level));
}

void NuclearLogo::drawNuclearSymbol (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour colour)
{
    // Every size follows from the radius passed in, which paint sets to half the component's
    // smaller side.
    const auto bigR = 0.72f * radius;
    const auto ringRadius = 0.92f * bigR;
    const auto innerRadius = 0.66f * bigR;
    const auto twoPi = juce::MathConstants<float>::twoPi;
    const auto degrees = [] (float deg) { return juce::degreesToRadians (deg); };

    g.setColour (colour.withAlpha (static_cast<juce::uint8> (0x1a)));
    fillCircle (g, centre, 1.08f * bigR);

    g.setColour (colour);

    // Wobbly ring: outer contour clockwise, inner contour the other way, so non-zero winding
    // leaves a hole.
    juce::Path ring;
    // 41 points make 40 segments; point 40 lies at 2π and repeats point 0. The outer radius swings
    // between 0.87 and 1.13 of ringRadius.
    for (int j = 0; j <= 40; ++j)
    {
        const auto a = twoPi * static_cast<float> (j) / 40.0f;
        const auto p = polar (centre, ringRadius * (1.0f + 0.08f * std::sin (6.0f * a) + 0.05f * std::cos (13.0f * a + 1.7f)), a);
        if (j == 0)
            ring.startNewSubPath (p);
        else
            ring.lineTo (p);
    }
    ring.closeSubPath();

    for (int n = 40; n >= 0; --n)
    {
        const auto a = twoPi * static_cast<float> (n) / 40.0f;
        // The inner edge stays between about 0.627 and 0.693 bigR, and the outer edge never dips
        // below about 0.80 bigR, so the two contours never cross and the hole stays open.
        const auto p = polar (centre, innerRadius * (1.0f + 0.05f * std::sin (8.0f * a + 0.9f)), a);
        if (n == 40)
            ring.startNewSubPath (p);
        else
            ring.lineTo (p);
    }
    ring.closeSubPath();
    g.fillPath (ring);

    // Drips hang straight down the screen from the ring, whatever their angle.
    for (const auto& drip : drips)
    {
        const auto base = polar (centre, ringRadius, degrees (drip.angleDeg));
        const auto length = bigR * drip.lengthFactor;
        const auto width = bigR * drip.widthFactor;

        // Each drip is a trapezoid from its full width at the ring down to 0.32 of that width,
        // capped by a dot 0.4 width across that covers the narrow end.
        juce::Path body;
        body.startNewSubPath (base.x - width * 0.5f, base.y);
        body.lineTo (base.x + width * 0.5f, base.y);
        body.lineTo (base.x + 0.16f * width, base.y + length);
        body.lineTo (base.x - 0.16f * width, base.y + length);
        body.closeSubPath();
        g.fillPath (body);

        fillCircle (g, { base.x, base.y + length }, 0.2f * width);
    }

    for (const auto& dot : splatters)
        fillCircle (g, polar (centre, ringRadius * dot.radiusFactor, degrees (dot.angleDeg)), 0.5f * dot.diameterPx);

    // Three blades, 60 degrees wide, one pointing straight up.
    const auto bladeRadius = 0.58f * bigR;
    for (int i = 0; i < 3; ++i)
    {
        const auto middle = 120.0f * static_cast<float> (i);
        juce::Path blade;
        // The pie box gives an outer radius of 0.92 bladeRadius, and 0.34 hollows the inner part
        // to about 0.31 bladeRadius, leaving a gap around the 0.16 bladeRadius hub.
        blade.addPieSegment (centre.x - 0.92f * bladeRadius, centre.y - 0.92f * bladeRadius,
                             1.84f * bladeRadius, 1.84f * bladeRadius,
                             degrees (middle - 30.0f), degrees (middle + 30.0f), 0.34f);
        g.fillPath (blade);
    }

    const auto hubRadius = 0.16f * bladeRadius;
    // The hub is filled black and then outlined; the colour is set back first so that the outline
    // matches the rest of the symbol.
    g.setColour (Theme::Palette::black);
    fillCircle (g, centre, hubRadius);
    g.setColour (colour);
    g.drawEllipse (centre.x - hubRadius, centre.y - hubRadius, 2.0f * hubRadius, 2.0f * hubRadius, 1.0f);
}
