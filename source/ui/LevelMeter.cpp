#include "LevelMeter.h"

#include "Theme.h"

#include <cmath>

namespace
{
const juce::Colour readoutText { 0xff3fd0ff };
} // namespace

LevelMeter::LevelMeter (const std::atomic<float>* levelDbSource, const std::atomic<bool>* clipFlagSource, const std::atomic<float>* powerValueSource)
    : levelDb (levelDbSource), clipFlag (clipFlagSource), powerValue (powerValueSource)
{
    startTimer (33);
}

LevelMeter::~LevelMeter()
{
    stopTimer();
}

void LevelMeter::timerCallback()
{
    tick (juce::Time::getMillisecondCounter());
}

bool LevelMeter::tick (juce::uint32 nowMs)
{
    powerOn = powerValue->load() > 0.5f;

    // NaN-safe: a NaN reading compares false and falls through to the top of the range.
    const auto reading = levelDb->load();
    const auto target = reading < minDb ? minDb : std::min (maxDb, reading);
    const auto k = target > displayDb ? 0.6f : 0.12f;
    displayDb += k * (target - displayDb);

    if (clipFlag->load())
    {
        clipTimeMs = static_cast<juce::int64> (nowMs);
        clipAcknowledged = false;
    }

    const auto lit = isClipLedLit (nowMs);

    if (std::abs (displayDb - paintedDb) > 0.03f || powerOn != paintedPowerOn || lit != paintedLedLit)
    {
        paintedPowerOn = powerOn;
        paintedLedLit = lit;
        paintedDb = displayDb;
        repaint();
        return true;
    }

    return false;
}

bool LevelMeter::isClipLedLit (juce::uint32 nowMs) const
{
    if (! powerOn || clipAcknowledged || clipTimeMs < 0)
        return false;

    // Unsigned difference, so a wrap of the 32-bit counter between the two readings is harmless.
    const auto elapsedMs = nowMs - static_cast<juce::uint32> (clipTimeMs & 0xffffffff);
    return elapsedMs < clipHoldMs;
}

juce::String LevelMeter::formatReadout (float shownDb, float floorDb, bool isPowerOn)
{
    if (isPowerOn && shownDb > floorDb + 0.5f)
        return juce::String (static_cast<double> (shownDb), 1);

    return "-INF";
}

void LevelMeter::mouseDown (const juce::MouseEvent& event)
{
    if (ledArea.contains (event.position))
    {
        clipAcknowledged = true;
        repaint();
    }
}

void LevelMeter::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    const auto d = juce::jlimit (10.0f, 22.0f, w * 0.55f);
    ledArea = { w / 2.0f - d / 2.0f, 4.0f, d, d };

    const auto top = std::min (h, 4.0f + d + 6.0f);
    const auto rest = h - top;
    const auto t = std::min (16.0f, rest);
    barArea = { 0.0f, top, w, rest - t };
    readoutArea = { 0.0f, top + rest - t, w, t };
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, w, h };
    const auto now = juce::Time::getMillisecondCounter();

    g.setGradientFill (juce::ColourGradient (Theme::Palette::bezelTop, 0.0f, 0.0f, Theme::Palette::bezelBottom, 0.0f, h, false));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 6.0f, 2.0f);

    g.setColour (Theme::Palette::black.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds.reduced (2.5f), 4.5f, 1.0f);

    g.setColour (Theme::Palette::faceBottom);
    g.fillRoundedRectangle (bounds.reduced (3.0f), 3.5f);

    Theme::drawLed (g, ledArea, Theme::Palette::red, isClipLedLit (now));
    g.setColour (Theme::Palette::black.withAlpha (0.5f));
    g.drawEllipse (ledArea, 1.0f);

    // 34 segments with 33 gaps of 2 px, anchored at the bottom of the bar.
    const auto inner = barArea.reduced (2.0f, 0.0f);
    const auto s = std::min ((inner.getHeight() - 2.0f * (segmentCount - 1)) / segmentCount, inner.getWidth() - 2.0f);

    if (s > 0.0f)
    {
        const auto p = juce::jlimit (0.0f, 1.0f, Theme::dbToMeterPosition (displayDb, minDb, maxDb));
        const auto litCount = static_cast<int> (std::round (p * segmentCount));

        for (int i = 0; i < segmentCount; ++i)
        {
            const juce::Rectangle<float> square { inner.getCentreX() - s / 2.0f,
                                                  inner.getBottom() - static_cast<float> (i + 1) * s - 2.0f * static_cast<float> (i),
                                                  s,
                                                  s };
            const auto colour = Theme::levelColour (static_cast<float> (i) / static_cast<float> (segmentCount - 1));

            Theme::drawMeterLed (g, square, colour, powerOn && i < litCount);
        }
    }

    g.setColour (Theme::Palette::valueFieldBackground);
    g.fillRoundedRectangle (readoutArea.reduced (2.0f), 2.0f);

    g.setColour (readoutText.withAlpha (powerOn ? 1.0f : 0.18f));
    g.setFont (Theme::boldFont (9.5f));
    g.drawFittedText (formatReadout (displayDb, minDb, powerOn), readoutArea.reduced (2.0f).toNearestInt(), juce::Justification::centred, 1);

    Theme::drawClippedGlassReflection (g, bounds.reduced (3.0f), 3.5f);
}
