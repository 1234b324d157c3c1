/*
 * Draws an analogue needle dial that shows input, gain reduction or output for mode 0, 1 or 2; any
 * other mode shows output. Each timer tick reads the current mode's source and moves needleValue
 * through the shared poll step. It then repaints the boxes around the old and new needle, and the
 * readout when its text changes; a change of power repaints everything. resized splits the
 * component into an optional button column, the dial and a readout strip, which the needle
 * geometry, painting and mouse hits all rely on. The backdrop caches the housing, scale and
 * buttons for each mode and power state, and paint adds the needle, pivot cap, readout and glass.
 */
#include "NeedleMeter.h"

#include "MeterPoll.h"
#include "Theme.h"

#include <cmath>

namespace
{
// Labels are placed linearly over each mode's range: on -24..3, 0 dB sits 24/27 of the way along
// the arc.
constexpr float inputOutputScaleMarks[] = { -24.0f, -12.0f, -6.0f, -3.0f, 0.0f, 3.0f };
constexpr float gainReductionScaleMarks[] = { 0.0f, 4.0f, 8.0f, 12.0f, 16.0f, 20.0f, 24.0f };

const juce::Colour housingFill = Theme::Palette::background.withAlpha ((juce::uint8) 0x8c);
const juce::Colour dialFace = Theme::Palette::background.withAlpha ((juce::uint8) 0x73);
const juce::Colour pivotCap { 0xff0c0d10 };
const juce::Colour selectedButtonFill = Theme::Palette::blue.withAlpha ((juce::uint8) 0x2e);

// The needle's accent fades further with the power off than the LED displays do.
constexpr float dimmedAccentAlpha = 0.15f;

// The needle's stroke: a 3.6 px halo around a 1.6 px line, and the pivot cap's radius.
constexpr float needleHaloWidth = 3.6f;
constexpr float pivotCapRadius = 2.6f;

// Proportion 0..1 of the arc to radians from vertical, clockwise: -62 to +62 degrees.
float needleAngle (float proportion)
{
    // Proportion 0 gives -62 degrees, 0.5 straight up and 1 gives +62 degrees.
    return juce::degreesToRadians (proportion * 124.0f - 62.0f);
}

juce::Point<float> pointOnArc (float cx, float cy, float angle, float radius)
{
    // Angle 0 points straight up from the centre, since y grows downward; positive angles lean to
    // the right.
    return { cx + std::sin (angle) * radius, cy - std::cos (angle) * radius };
}

void drawModeButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool selected)
{
    // The corner radius is half the height, which makes a pill shape.
    const auto r = area.reduced (2.0f, 1.5f);
    const auto corner = r.getHeight() / 2.0f;

    g.setColour (selected ? selectedButtonFill : Theme::Palette::transparentBlack);
    g.fillRoundedRectangle (r, corner);

    g.setColour (selected ? Theme::Palette::blue : Theme::Palette::housing);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);

    auto font = Theme::boldFont (8.5f);
    font.setExtraKerningFactor (0.08f);
    g.setColour (selected ? Theme::Palette::lightText : Theme::Palette::labelGrey);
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
    // Without buttons the meter takes no clicks, so presses reach whatever lies beneath it.
    if (! showModeButtons)
        setInterceptsMouseClicks (false, false);

    startTimer (MeterPoll::intervalMs);
}

NeedleMeter::~NeedleMeter()
{
    stopTimer();
}

NeedleMeter::ModeInfo NeedleMeter::getModeInfo() const
{
    // Each mode brings its source, its range, its accent colour and its scale labels; input and
    // output share the -24..3 scale.
    if (mode == 0)
        return { inputSource, -24.0f, 3.0f, Theme::Palette::blue, inputOutputScaleMarks, (int) std::size (inputOutputScaleMarks) };

    if (mode == 1)
        return { gainReductionSource, 0.0f, 24.0f, Theme::Palette::amber, gainReductionScaleMarks, (int) std::size (gainReductionScaleMarks) };

    return { outputSource, -24.0f, 3.0f, Theme::Palette::blue, inputOutputScaleMarks, (int) std::size (inputOutputScaleMarks) };
}

// Rise 0.45 and fall 0.1: a needle at 0 heading for 10 reaches 4.5 in one poll, while one at 10
// heading for 0 only reaches 9.
MeterPoll::Ballistics NeedleMeter::ballisticsFor (const ModeInfo& info)
{
    // Comes to rest within a ten-thousandth of a dB: far below a pixel.
    return { info.minimum, info.maximum, 0.45f, 0.1f, 1.0e-4f };
}

juce::Rectangle<float> NeedleMeter::getModeButtonArea (int buttonMode) const noexcept
{
    // Any mode other than 0 or 1 gets the output button, matching getModeInfo.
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

void NeedleMeter::parentHierarchyChanged()
{
    // On a parent, the backdrop carries the parent's background: the meter paints every pixel.
    setOpaque (getParentComponent() != nullptr);
}

bool NeedleMeter::tick()
{
    // The mode's range and source are taken once, so the reading, the clamp and the step all use
    // the same mode.
    const auto info = getModeInfo();
    const auto ballistics = ballisticsFor (info);

    // With the power off the needle sinks to the low end of its scale.
    return MeterPoll::poll (
        *powerValue, powerOn, needleValue, ballistics,
        [&info] (bool on) { return on ? info.source->load() : info.minimum; },
        [this] { return Look { needleValue, powerOn }; },
        painted,
        [this] (const std::optional<Look>& before, const Look& now) { repaintChange (before, now); });
}

void NeedleMeter::repaintChange (const std::optional<Look>& before, const Look& now)
{
    // The scale and the housing dim with the power: a power change repaints everything.
    if (! before.has_value() || before->powerOn != now.powerOn)
    {
        repaint();
        return;
    }

    const auto info = getModeInfo();
    // Both boxes start at the pivot, and their union covers the old needle to erase and the new
    // one to draw.
    repaint (needleRepaintArea (info, before->value).getUnion (needleRepaintArea (info, now.value)));

    // The readout repaints only when its one-decimal text changes: 3.41 and 3.44 both read "3.4
    // dB" and leave it untouched.
    if (formatReadout (before->value) != formatReadout (now.value))
        repaint (readoutArea.getSmallestIntegerContainer());
}

juce::Point<float> NeedleMeter::pivot() const noexcept
{
    // The pivot sits centred, 6 px above the dial's bottom.
    return { dialArea.getCentreX(), dialArea.getBottom() - 6.0f };
}

juce::Point<float> NeedleMeter::needleTip (const ModeInfo& info, float value) const
{
    // The radius is 70% of the dial height. The needle reaches 0.78 of it less 7 px, so it stops
    // short of the ticks, which start at 0.78 of the radius. With a 100 px dial the radius is 70,
    // the ticks span 54.6 to 70 and the needle is 47.6 long.
    const auto radius = dialArea.getHeight() * 0.7f;
    // A value outside the range pins the needle at that end.
    const auto p = juce::jlimit (0.0f, 1.0f, (value - info.minimum) / (info.maximum - info.minimum));
    const auto centre = pivot();
    return pointOnArc (centre.x, centre.y, needleAngle (p), 0.78f * radius - 7.0f);
}

juce::Rectangle<int> NeedleMeter::needleRepaintArea (const ModeInfo& info, float value) const
{
    // The needle with its halo and the pivot cap over its foot, one more pixel for antialiasing.
    const auto margin = std::max (needleHaloWidth / 2.0f, pivotCapRadius) + 1.0f;
    return juce::Rectangle<float> (pivot(), needleTip (info, value)).expanded (margin).getSmallestIntegerContainer();
}

juce::String NeedleMeter::formatReadout (float value)
{
    return juce::String (static_cast<double> (value), 1) + " dB";
}

void NeedleMeter::mouseDown (const juce::MouseEvent& event)
{
    const auto pos = event.position;

    // A press outside all three buttons keeps the mode but still snaps the needle and repaints.
    if (inputButton.contains (pos))
        mode = 0;
    else if (gainReductionButton.contains (pos))
        mode = 1;
    else if (outputButton.contains (pos))
        mode = 2;

    // Snap straight to the (new) mode's reading so a mode change shows no travel.
    const auto info = getModeInfo();
    // The snap ignores power: with the power off the needle jumps to the reading, and the
    // following ticks pull it back down towards the minimum.
    needleValue = ballisticsFor (info).clamp (info.source->load());
    // Storing the snapped look makes paint show it, and keeps the next tick from treating the snap
    // as a change.
    painted = Look { needleValue, powerOn };
    // A whole repaint, since the button highlight, the scale and the accent change with the mode,
    // and the new backdrop key makes the still part render again.
    repaint();
}

void NeedleMeter::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    // A 4 px inset on each side, never negative.
    juce::Rectangle<float> area { 4.0f, 4.0f, std::max (w - 8.0f, 0.0f), std::max (h - 8.0f, 0.0f) };

    if (showModeButtons)
    {
        // A column up to 38 px wide at the right is split into thirds, IN, GR and OUT from the
        // top, and is followed by a 4 px gap before the dial.
        auto column = area.removeFromRight (std::min (38.0f, area.getWidth()));
        const auto third = column.getHeight() / 3.0f;
        inputButton = column.removeFromTop (third);
        gainReductionButton = column.removeFromTop (third);
        outputButton = column;
        area.removeFromRight (std::min (4.0f, area.getWidth()));
    }

    // The readout takes up to 18 px at the bottom, and the dial takes what remains.
    readoutArea = area.removeFromBottom (std::min (18.0f, area.getHeight()));
    dialArea = area;
}

void NeedleMeter::paintStill (juce::Graphics& g, const ModeInfo& info) const
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // b scales the accent's alpha: full with the power on, 0.15 with it off.
    const auto b = powerOn ? 1.0f : dimmedAccentAlpha;
    const auto accent = info.accent;

    const juce::Rectangle<float> housing { 1.0f, 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f) };
    g.setColour (housingFill);
    g.fillRoundedRectangle (housing, 8.0f);
    g.setColour (accent.withAlpha (0.5f * b));
    g.drawRoundedRectangle (housing, 8.0f, 1.2f);

    g.setColour (dialFace);
    g.fillRoundedRectangle (dialArea, 6.0f);

    const auto [cx, cy] = pivot();

    // A glow rises from the pivot and fades towards the dial's top, drawn only with the power on.
    if (powerOn)
    {
        g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 0x29), cx, cy, Theme::Palette::transparentBlack, cx, dialArea.getY(), false));
        g.fillRoundedRectangle (dialArea, 6.0f);
    }

    const auto radius = dialArea.getHeight() * 0.7f;

    // Seven ticks spread evenly over the arc, whatever the mode's scale.
    g.setColour (accent.withAlpha (0.5f * b));

    // Always 7 ticks. The gain reduction marks 0..24 in steps of 4 land on them, while on the
    // input and output scale -12 lands at 12/27 of the arc, between ticks.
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
        // Positive marks get a plus sign, so 3 reads "+3", while 0 and negative marks are shown as
        // whole numbers.
        const auto text = v > 0.0f ? "+" + juce::String ((int) v) : juce::String ((int) v);
        // Each label is centred in a 22 x 10 box around a point 11 px beyond the ticks' outer end.
        g.drawText (text,
                    juce::Rectangle<int> (juce::roundToInt (labelPoint.x - 11.0f), juce::roundToInt (labelPoint.y - 5.0f), 22, 10),
                    juce::Justification::centred,
                    false);
    }

    // The buttons sit beside the dial, clear of the needle and the glass.
    if (showModeButtons)
    {
        drawModeButton (g, inputButton, "IN", mode == 0);
        drawModeButton (g, gainReductionButton, "GR", mode == 1);
        drawModeButton (g, outputButton, "OUT", mode == 2);
    }
}

void NeedleMeter::paint (juce::Graphics& g)
{
    const auto b = powerOn ? 1.0f : dimmedAccentAlpha;
    const auto info = getModeInfo();
    const auto accent = info.accent;

    // The value the last tick asked to show: a repaint for any other reason shows the same.
    const auto value = painted.has_value() ? painted->value : needleValue;

    // The key mode * 2 + power gives six distinct values, one for each mode and power state:
    // output mode with the power on is 5. A change of either renders the still part again.
    backdrop.draw (g, *this, mode * 2 + (powerOn ? 1 : 0), [this, &info] (juce::Graphics& sg) { paintStill (sg, info); });

    const auto [cx, cy] = pivot();
    const juce::Line<float> needle { { cx, cy }, needleTip (info, value) };
    // A faint wide halo goes under a full-alpha 1.6 px line.
    g.setColour (accent.withAlpha (0.22f * b));
    g.drawLine (needle, needleHaloWidth);
    g.setColour (accent.withAlpha (b));
    g.drawLine (needle, 1.6f);

    // The cap is drawn after the needle so that it covers the needle's foot.
    g.setColour (pivotCap);
    g.fillEllipse (cx - pivotCapRadius, cy - pivotCapRadius, 2.0f * pivotCapRadius, 2.0f * pivotCapRadius);

    // Shaping the text costs more than the rest: only when the repainted area reaches it.
    if (g.getClipBounds().intersects (readoutArea.getSmallestIntegerContainer()))
    {
        g.setColour (accent.withAlpha (b));
        g.setFont (Theme::boldFont (13.0f));
        g.drawText (formatReadout (value), readoutArea.toNearestInt(), juce::Justification::centred, false);
    }

    // The glass covers only the dial and is drawn last, over the needle and the readout where they
    // overlap it.
    Theme::drawClippedGlassReflection (g, dialArea, 6.0f);
}
