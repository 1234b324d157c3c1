/*
 * Runs the level column. Each timer tick latches the clip flag, moves the shown level through the
 * shared poll step and repaints only the clip LED, the segments between the old and new level, or
 * the readout, whichever changed. resized lays out the LED, bar and readout areas and the segment
 * size, and getSegmentArea and paint read all of these. The backdrop caches the bezel over the
 * parent's background. paint adds the LED from the last painted look, the segments from displayDb
 * and the readout text. A click on the LED hides the held clip until a new one arrives.
 */
#include "LevelMeter.h"

#include "MeterPoll.h"
#include "Theme.h"

#include <cmath>

namespace
{
const juce::Colour readoutText { 0xff3fd0ff };

// Gaps of 2 px between the segments.
constexpr float segmentGap = 2.0f;
} // namespace

LevelMeter::LevelMeter (const std::atomic<float>* levelDbSource, const std::atomic<bool>* clipFlagSource, const std::atomic<float>* powerValueSource)
    : levelDb (levelDbSource), clipFlag (clipFlagSource), powerValue (powerValueSource)
{
    startTimer (MeterPoll::intervalMs);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

void LevelMeter::parentHierarchyChanged()
{
    // On a parent, the backdrop carries the parent's background: the meter paints every pixel.
    setOpaque (getParentComponent() != nullptr);
}

bool LevelMeter::tick (juce::uint32 nowMs)
{
    // A clip seen on any tick restarts the hold and clears an acknowledgement, so a click only
    // hides the LED until the next clip.
    if (clipFlag->load())
    {
        // nowMs is stored zero-extended, so it is never negative and -1 stays free to mean that no
        // clip has been seen.
        clipTimeMs = static_cast<juce::int64> (nowMs);
        clipAcknowledged = false;
    }

    // With rise 0.6 and fall 0.12, a shown value of -60 heading for a reading of 0 reaches -24 in
    // one poll. Falling from 0 towards -60, it only reaches -7.2: peaks show fast and decay
    // slowly.
    const MeterPoll::Ballistics ballistics { minDb, maxDb, 0.6f, 0.12f };

    return MeterPoll::poll (
        *powerValue, powerOn, displayDb, ballistics,
        [this] (bool) { return levelDb->load(); },
        [this, nowMs] { return Look { powerOn ? litCountFor (displayDb) : 0, isClipLedLit (nowMs), formatReadout (displayDb, minDb, powerOn), powerOn }; },
        painted,
        [this] (const std::optional<Look>& before, const Look& now) { repaintChange (before, now); });
}

void LevelMeter::repaintChange (const std::optional<Look>& before, const Look& now)
{
    // The first look, or a change of power, repaints the whole meter: the segments, the readout
    // colour and the LED all depend on power.
    if (! before.has_value() || before->powerOn != now.powerOn)
    {
        repaint();
        return;
    }

    if (before->ledLit != now.ledLit)
        repaint (Theme::ledRepaintArea (ledArea));

    if (before->litCount != now.litCount)
    {
        // Only segments from the lower count up to one below the higher count change. Going from 5
        // lit to 9 lit repaints segments 5 to 8, and the union of the two end boxes covers those
        // between.
        const auto lowest = std::min (before->litCount, now.litCount);
        const auto highest = std::max (before->litCount, now.litCount) - 1;
        repaint (Theme::ledRepaintArea (getSegmentArea (lowest)).getUnion (Theme::ledRepaintArea (getSegmentArea (highest))));
    }

    if (before->readout != now.readout)
        repaint (readoutArea.getSmallestIntegerContainer());
}

bool LevelMeter::isClipLedLit (juce::uint32 nowMs) const
{
    // Power off, an acknowledged clip or no clip ever keeps the LED dark.
    if (! powerOn || clipAcknowledged || clipTimeMs < 0)
        return false;

    // Unsigned difference, so a wrap of the 32-bit counter between the two readings is harmless.
    const auto elapsedMs = nowMs - static_cast<juce::uint32> (clipTimeMs & 0xffffffff);
    // Clip at 4294967000 and now 1000 after the counter wrapped: the difference comes out as 1296,
    // which is under the hold, so the LED stays lit.
    return elapsedMs < clipHoldMs;
}

juce::String LevelMeter::formatReadout (float shownDb, float floorDb, bool isPowerOn)
{
    // Anything within half a dB of the floor reads "-INF". With the floor at -60, -59.6 reads
    // "-INF" and -59.4 reads "-59.4".
    if (isPowerOn && shownDb > floorDb + 0.5f)
        return juce::String (static_cast<double> (shownDb), 1);

    return "-INF";
}

int LevelMeter::litCountFor (float shownDb) const
{
    // The position is clamped to 0..1 and then rounded to a segment count: position 0.5 lights 17
    // of the 34.
    const auto p = juce::jlimit (0.0f, 1.0f, Theme::dbToMeterPosition (shownDb, minDb, maxDb));
    return static_cast<int> (std::round (p * segmentCount));
}

void LevelMeter::mouseDown (const juce::MouseEvent& event)
{
    // Only a press inside the LED's box acknowledges the clip.
    if (ledArea.contains (event.position))
    {
        clipAcknowledged = true;

        // Clearing the flag in the painted look makes paint draw the LED dark at once. The next
        // tick also finds it unlit, so it sees no change there.
        if (painted.has_value())
            painted->ledLit = false;

        repaint (Theme::ledRepaintArea (ledArea));
    }
}

void LevelMeter::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The LED diameter is 55% of the width, held within 10..22 px: a 30 px wide meter gets 16.5
    // px.
    const auto d = juce::jlimit (10.0f, 22.0f, w * 0.55f);
    ledArea = { w / 2.0f - d / 2.0f, 4.0f, d, d };

    // The bar starts under the LED, leaving 4 px above it and 6 px below, but never past the
    // bottom. The readout takes up to 16 px from the bottom of what remains: at 300 px high with a
    // 16.5 px LED, the bar spans 26.5 to 284 and the readout 284 to 300.
    const auto top = std::min (h, 4.0f + d + 6.0f);
    const auto rest = h - top;
    const auto t = std::min (16.0f, rest);
    barArea = { 0.0f, top, w, rest - t };
    readoutArea = { 0.0f, top + rest - t, w, t };

    // Square segments with their gaps, anchored at the bottom of the bar.
    const auto inner = barArea.reduced (2.0f, 0.0f);
    // The side is the smaller of two limits: the height left after the 33 gaps, shared among 34
    // segments, and the inner width less 2 px. A 257.5 px bar that is 26 px wide inside gives
    // about 5.63 px. A bar too short gives zero or less, which getSegmentArea and paint treat as
    // no room.
    segmentSize = std::min ((inner.getHeight() - segmentGap * (segmentCount - 1)) / segmentCount, inner.getWidth() - 2.0f);
}

juce::Rectangle<float> LevelMeter::getSegmentArea (int i) const noexcept
{
    if (segmentSize <= 0.0f)
        return {};

    const auto inner = barArea.reduced (2.0f, 0.0f);
    const auto s = segmentSize;
    // Segment i sits i sides and i gaps above the bar's bottom, centred across it.
    return { inner.getCentreX() - s / 2.0f, inner.getBottom() - static_cast<float> (i + 1) * s - segmentGap * static_cast<float> (i), s, s };
}

void LevelMeter::paintStill (juce::Graphics& g) const
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()) };

    // Bezel and face only: nothing here depends on power.
    g.setGradientFill (juce::ColourGradient (Theme::Palette::bezelTop, 0.0f, 0.0f, Theme::Palette::bezelBottom, 0.0f, bounds.getHeight(), false));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 6.0f, 2.0f);

    g.setColour (Theme::Palette::black.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds.reduced (2.5f), 4.5f, 1.0f);

    g.setColour (Theme::Palette::faceBottom);
    g.fillRoundedRectangle (bounds.reduced (3.0f), 3.5f);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()) };
    const auto clip = g.getClipBounds();

    // The key is 0 because the still part never changes with power, so the backdrop renders again
    // only when the bounds change.
    backdrop.draw (g, *this, 0, [this] (juce::Graphics& sg) { paintStill (sg); });

    // Only what lies in the repainted area is drawn, each part under a clip of its own area: the
    // repainted region can reach from the LED to the readout, and every shape would otherwise be
    // rasterised over all of it.
    if (const auto area = Theme::ledRepaintArea (ledArea); clip.intersects (area))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);

        // As the last tick saw it, so that a repaint shows the state the tick asked for.
        Theme::drawLed (g, ledArea, Theme::Palette::red, painted.has_value() && painted->ledLit);
        g.setColour (Theme::Palette::black.withAlpha (0.5f));
        g.drawEllipse (ledArea, 1.0f);
    }

    if (segmentSize > 0.0f)
    {
        // Recomputed from displayDb. The powerOn test below keeps every segment dark with the
        // power off, matching the look's count of 0.
        const auto litCount = litCountFor (displayDb);

        for (int i = 0; i < segmentCount; ++i)
            Theme::drawLevelLedIn (g, clip, getSegmentArea (i), i, segmentCount, powerOn && i < litCount);
    }

    if (const auto area = readoutArea.getSmallestIntegerContainer(); clip.intersects (area))
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setColour (Theme::Palette::valueFieldBackground);
        g.fillRoundedRectangle (readoutArea.reduced (2.0f), 2.0f);

        // With the power off, the text dims to the shared alpha.
        g.setColour (readoutText.withAlpha (powerOn ? 1.0f : MeterPoll::dimmedAlpha));
        g.setFont (Theme::boldFont (9.5f));
        g.drawFittedText (formatReadout (displayDb, minDb, powerOn), readoutArea.reduced (2.0f).toNearestInt(), juce::Justification::centred, 1);
    }

    // The glass is drawn last so it lies over the LED, the segments and the readout.
    Theme::drawClippedGlassReflection (g, bounds.reduced (3.0f), 3.5f);
}
