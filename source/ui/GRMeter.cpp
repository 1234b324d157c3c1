#include "GRMeter.h"

#include "Theme.h"

#include <cmath>

namespace
{
constexpr float scaleLabelsDb[] = { 0.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 24.0f };
} // namespace

GRMeter::GRMeter (const std::atomic<float>* gainReductionDb, const std::atomic<float>* powerValueSource)
    : gainReductionSource (gainReductionDb), powerValue (powerValueSource)
{
    startTimer (33);
}

GRMeter::~GRMeter()
{
    stopTimer();
}

void GRMeter::timerCallback()
{
    tick();
}

bool GRMeter::tick()
{
    powerOn = powerValue->load() > 0.5f;

    // NaN-safe: a NaN reading compares false and falls through to full scale.
    const auto g = gainReductionSource->load();
    displayDb = g < 0.0f ? 0.0f : std::min (maxDb, g);

    if (std::abs (displayDb - paintedDb) > 0.02f || powerOn != paintedPowerOn)
    {
        paintedPowerOn = powerOn;
        paintedDb = displayDb;
        repaint();
        return true;
    }

    return false;
}

void GRMeter::resized() {}

void GRMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto dim = powerOn ? 1.0f : 0.18f;

    const auto window = Theme::drawMeterBezel (g, w, h);

    // The inner area starts 5 px in: its top 62 % holds the LEDs, the rest the labels.
    const auto wi = std::max (w - 10.0f, 0.0f);
    const auto hi = std::max (h - 10.0f, 0.0f);
    const auto d = std::min ((wi - 70.0f) / ledCount, 10.0f);
    const auto rowWidth = ledCount * d + 70.0f;
    const auto x0 = 5.0f + (wi - rowWidth) / 2.0f;
    const auto centreY = 5.0f + 0.31f * hi;
    const auto litCount = powerOn ? static_cast<int> (std::round (displayDb / maxDb * ledCount)) : 0;

    for (int i = 0; i < ledCount; ++i)
    {
        const juce::Rectangle<float> box { x0 + static_cast<float> (i) * (d + 2.0f), centreY - d / 2.0f, d, d };
        const auto colour = Theme::levelColour (static_cast<float> (i) / static_cast<float> (ledCount - 1));

        Theme::drawMeterLed (g, box, colour, i < litCount);
    }

    g.setColour (Theme::Palette::labelGrey.withAlpha (dim));
    g.setFont (Theme::boldFont (8.0f));

    for (const auto v : scaleLabelsDb)
    {
        const auto xv = x0 + v / maxDb * rowWidth;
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

        const juce::Rectangle<float> box { boxX, 5.0f + 0.62f * hi, 22.0f, 0.38f * hi };
        g.drawFittedText (juce::String (juce::roundToInt (v)), box.toNearestInt(), justification, 1);
    }

    Theme::drawClippedGlassReflection (g, window, 5.0f);
}
