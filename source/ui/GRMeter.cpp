#include "GRMeter.h"

#include "MeterPoll.h"
#include "Theme.h"

#include <cmath>

namespace
{
constexpr float scaleLabelsDb[] = { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 24.0f };
} // namespace

GRMeter::GRMeter (const std::atomic<float>* gainReductionDb, const std::atomic<float>* powerValueSource)
    : gainReductionSource (gainReductionDb), powerValue (powerValueSource)
{
    startTimer (MeterPoll::intervalMs);
}

GRMeter::~GRMeter()
{
    stopTimer();
}

void GRMeter::timerCallback()
{
    tick();
}

void GRMeter::parentHierarchyChanged()
{
    // On a parent, the backdrop carries the parent's background: the meter paints every pixel.
    setOpaque (getParentComponent() != nullptr);
}

bool GRMeter::tick()
{
    // No smoothing: the row follows the reading as it is.
    const MeterPoll::Ballistics ballistics { 0.0f, maxDb, 1.0f, 1.0f };

    return MeterPoll::poll (
        *powerValue, powerOn, displayDb, ballistics,
        [this] (bool) { return gainReductionSource->load(); },
        [this] { return Look { litCount(), powerOn }; },
        painted,
        [this] (const std::optional<Look>& before, const Look& now) { repaintChange (before, now); });
}

int GRMeter::litCount() const
{
    return powerOn ? static_cast<int> (std::round (displayDb / maxDb * ledCount)) : 0;
}

void GRMeter::repaintChange (const std::optional<Look>& before, const Look& now)
{
    // The labels dim with the power: a power change repaints everything.
    if (! before.has_value() || before->powerOn != now.powerOn)
    {
        repaint();
        return;
    }

    const auto lowest = std::min (before->litCount, now.litCount);
    const auto highest = std::max (before->litCount, now.litCount) - 1;
    repaint (ledRepaintArea (lowest).getUnion (ledRepaintArea (highest)));
}

GRMeter::Row GRMeter::row() const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // The inner area starts 5 px in: its top 62 % holds the LEDs, the rest the labels.
    const auto wi = std::max (w - 10.0f, 0.0f);
    const auto hi = std::max (h - 10.0f, 0.0f);
    const auto d = std::min ((wi - 70.0f) / ledCount, 10.0f);
    const auto rowWidth = ledCount * d + 70.0f;
    return { d, 5.0f + (wi - rowWidth) / 2.0f, rowWidth, 5.0f + 0.31f * hi, hi };
}

juce::Rectangle<float> GRMeter::Row::led (int i) const
{
    return { x0 + static_cast<float> (i) * (ledSize + 2.0f), centreY - ledSize / 2.0f, ledSize, ledSize };
}

juce::Rectangle<int> GRMeter::ledRepaintArea (int i) const
{
    return Theme::ledRepaintArea (row().led (i));
}

void GRMeter::paintStill (juce::Graphics& g) const
{
    const auto r = row();

    Theme::drawMeterBezel (g, static_cast<float> (getWidth()), static_cast<float> (getHeight()));

    g.setColour (Theme::Palette::labelGrey.withAlpha (powerOn ? 1.0f : MeterPoll::dimmedAlpha));
    g.setFont (Theme::boldFont (8.0f));

    for (const auto v : scaleLabelsDb)
    {
        const auto xv = r.x0 + v / maxDb * r.rowWidth;
        auto boxX = xv - 11.0f;
        auto justification = juce::Justification::centred;

        if (v <= 0.0f)
        {
            boxX = xv;
            justification = juce::Justification::centredLeft;
        }
        else if (v >= maxDb)
        {
            boxX = xv - 22.0f;
            justification = juce::Justification::centredRight;
        }

        const juce::Rectangle<float> box { boxX, 5.0f + 0.62f * r.innerHeight, 22.0f, 0.38f * r.innerHeight };
        g.drawFittedText (juce::String (juce::roundToInt (v)), box.toNearestInt(), justification, 1);
    }
}

void GRMeter::paint (juce::Graphics& g)
{
    const auto window = Theme::meterWindow (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    const auto r = row();
    const auto lit = litCount();
    const auto clip = g.getClipBounds();

    // The labels lie below the LEDs' row and their glow, so they can go first, with the bezel.
    backdrop.draw (g, *this, powerOn ? 1 : 0, [this] (juce::Graphics& sg) { paintStill (sg); });

    // Each LED under a clip of its own area, so that its shapes are rasterised over that alone.
    for (int i = 0; i < ledCount; ++i)
        Theme::drawLevelLedIn (g, clip, r.led (i), i, ledCount, i < lit);

    Theme::drawClippedGlassReflection (g, window, 5.0f);
}
