#include "NeedleMeter.h"

#include "Theme.h"

#include <cmath>

namespace
{
constexpr float inputOutputScaleMarks[] = { -24.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f };
constexpr float gainReductionScaleMarks[] = { 0.0f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 24.0f };

const juce::Colour housingFill { 0x8c121417 };
const juce::Colour dialFace { 0x73121417 };
const juce::Colour pivotCap { 0xff0c0d10 };
const juce::Colour selectedButtonFill { 0x2e2fb6ff };
const juce::Colour selectedLabel { 0xffe9edf2 };

// Proportion 0..1 of the arc to radians from vertical, clockwise: -62 to +62 degrees.
float needleAngle (float proportion)
{
    return juce::degreesToRadians (proportion * 124.0f - 62.0f);
}

juce::Point<float> pointOnArc (float cx, float cy, float angle, float radius)
{
    return { cx + std::sin (angle) * radius, cy - std::cos (angle) * radius };
}

void drawModeButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool selected)
{
    const auto r = area.reduced (2.0f, 1.5f);
    const auto corner = r.getHeight() / 2.0f;

    g.setColour (selected ? selectedButtonFill : Theme::Palette::transparentBlack);
    g.fillRoundedRectangle (r, corner);

    g.setColour (selected ? Theme::Palette::blue : Theme::Palette::housing);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);

    auto font = Theme::boldFont (8.5f);
    font.setExtraKerningFactor (0.08f);
    g.setColour (selected ? selectedLabel : Theme::Palette::labelGrey);
    g.setFont (font);
    g.drawText (label, r.toNearestInt(), juce::Justification::centred, false);
}
} // namespace

NeedleMeter::NeedleMeter (const std::atomic<float>* input,
                          const std::atomic<float>* gainReduction,
                          const std::atomic<float>* output,
                          const std::atomic<float>* power,
                          bool withModeButtons,
                          int initialMode)
    : inputSource (input),
      gainReductionSource (gainReduction),
      outputSource (output),
      powerValue (power),
      showModeButtons (withModeButtons),
      mode (initialMode)
{
    if (! showModeButtons)
        setInterceptsMouseClicks (false, false);

    startTimer (33);
}

NeedleMeter::~NeedleMeter()
{
    stopTimer();
}

NeedleMeter::ModeInfo NeedleMeter::getModeInfo() const
{
    if (mode == 0)
        return { inputSource, -24.0f, 3.0f, Theme::Palette::blue, inputOutputScaleMarks, (int) std::size (inputOutputScaleMarks), "IN" };

    if (mode == 1)
        return { gainReductionSource, 0.0f, 24.0f, Theme::Palette::amber, gainReductionScaleMarks, (int) std::size (gainReductionScaleMarks), "GR" };

    return { outputSource, -24.0f, 3.0f, Theme::Palette::blue, inputOutputScaleMarks, (int) std::size (inputOutputScaleMarks), "OUT" };
}

float NeedleMeter::clampToMode (const ModeInfo& info, float value)
{
    // NaN-safe: a NaN reading compares false and falls through to the maximum.
    return value < info.minimum ? info.minimum : std::min (info.maximum, value);
}

juce::Rectangle<float> NeedleMeter::getModeButtonArea (int buttonMode) const noexcept
{
    if (buttonMode == 0)
        return inputButton;

    if (buttonMode == 1)
        return gainReductionButton;

    return outputButton;
}

void NeedleMeter::timerCallback()
{
    tick();
}

bool NeedleMeter::tick()
{
    powerOn = powerValue->load() > 0.5f;

    const auto info = getModeInfo();
    const auto target = powerOn ? clampToMode (info, info.source->load()) : info.minimum;
    const auto k = target > needleValue ? 0.45f : 0.1f;
    needleValue += k * (target - needleValue);

    if (std::abs (needleValue - paintedValue) > 0.01f || powerOn != paintedPowerOn)
    {
        paintedValue = needleValue;
        paintedPowerOn = powerOn;
        repaint();
        return true;
    }

    return false;
}

juce::String NeedleMeter::formatReadout (float value)
{
    return juce::String (static_cast<double> (value), 1) + " dB";
}

void NeedleMeter::mouseDown (const juce::MouseEvent& event)
{
    const auto pos = event.position;

    if (inputButton.contains (pos))
        mode = 0;
    else if (gainReductionButton.contains (pos))
        mode = 1;
    else if (outputButton.contains (pos))
        mode = 2;

    // Snap straight to the (new) mode's reading so a mode change shows no travel.
    const auto info = getModeInfo();
    needleValue = clampToMode (info, info.source->load());
    repaint();
}

void NeedleMeter::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    juce::Rectangle<float> area { 4.0f, 4.0f, std::max (w - 8.0f, 0.0f), std::max (h - 8.0f, 0.0f) };

    if (showModeButtons)
    {
        auto column = area.removeFromRight (std::min (38.0f, area.getWidth()));
        const auto third = column.getHeight() / 3.0f;
        inputButton = column.removeFromTop (third);
        gainReductionButton = column.removeFromTop (third);
        outputButton = column;
        area.removeFromRight (std::min (4.0f, area.getWidth()));
    }

    readoutArea = area.removeFromBottom (std::min (18.0f, area.getHeight()));
    dialArea = area;
}

void NeedleMeter::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto b = powerOn ? 1.0f : 0.15f;
    const auto info = getModeInfo();
    const auto accent = info.accent;

    const juce::Rectangle<float> housing { 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) };
    g.setColour (housingFill);
    g.fillRoundedRectangle (housing, 8.0f);
    g.setColour (accent.withAlpha (0.5f * b));
    g.drawRoundedRectangle (housing, 8.0f, 1.2f);

    g.setColour (dialFace);
    g.fillRoundedRectangle (dialArea, 6.0f);

    const auto cx = dialArea.getCentreX();
    const auto cy = dialArea.getBottom() - 6.0f;

    if (powerOn)
    {
        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x29), cx, cy, Theme::Palette::transparentBlack, cx, dialArea.getY(), false));
        g.fillRoundedRectangle (dialArea, 6.0f);
    }

    const auto radius = dialArea.getHeight() * 0.7f;

    // Seven ticks spread evenly over the arc, whatever the mode's scale.
    g.setColour (accent.withAlpha (0.5f * b));

    for (int i = 0; i <= 6; ++i)
    {
        const auto angle = needleAngle (static_cast<float> (i) / 6.0f);
        g.drawLine ({ pointOnArc (cx, cy, angle, 0.78f * radius), pointOnArc (cx, cy, angle, radius) }, 1.3f);
    }

    g.setFont (Theme::boldFont (7.6f));
    g.setColour (accent.withAlpha (0.9f * b));
    const auto span = info.maximum - info.minimum;

    for (int i = 0; i < info.numScaleMarks; ++i)
    {
        const auto v = info.scaleMarks[i];
        const auto p = juce::jlimit (0.0f, 1.0f, (v - info.minimum) / span);
        const auto labelPoint = pointOnArc (cx, cy, needleAngle (p), radius + 11.0f);
        const auto text = v > 0.0f ? "+" + juce::String ((int) v) : juce::String ((int) v);
        g.drawText (text,
                    juce::Rectangle<int> (juce::roundToInt (labelPoint.x - 11.0f), juce::roundToInt (labelPoint.y - 5.0f), 22, 10),
                    juce::Justification::centred,
                    false);
    }

    const auto p = juce::jlimit (0.0f, 1.0f, (needleValue - info.minimum) / span);
    const auto tip = pointOnArc (cx, cy, needleAngle (p), 0.78f * radius - 7.0f);
    const juce::Line<float> needle { { cx, cy }, tip };
    g.setColour (accent.withAlpha (0.22f * b));
    g.drawLine (needle, 3.6f);
    g.setColour (accent.withAlpha (b));
    g.drawLine (needle, 1.6f);

    g.setColour (pivotCap);
    g.fillEllipse (cx - 2.6f, cy - 2.6f, 5.2f, 5.2f);

    g.setColour (accent.withAlpha (b));
    g.setFont (Theme::boldFont (13.0f));
    g.drawText (formatReadout (needleValue), readoutArea.toNearestInt(), juce::Justification::centred, false);

    Theme::drawClippedGlassReflection (g, dialArea, 6.0f);

    if (showModeButtons)
    {
        drawModeButton (g, inputButton, "IN", mode == 0);
        drawModeButton (g, gainReductionButton, "GR", mode == 1);
        drawModeButton (g, outputButton, "OUT", mode == 2);
    }
}
