// Layout and background of the control panel: integer pixels, no scale transform, and a background
// rendered once per size into a cache.
#include "TamskAudioProcessorEditor.h"

#include "Theme.h"

namespace
{
// paint draws its divider at this same height, so the strip and the line move together.
constexpr int topStripMaxHeight = 170;
// Shared by the shadow, the clip path and the face in drawPanel.
constexpr float panelCorner = 10.0f;
} // namespace

void TamskAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    aboutOverlay.setBounds (0, 0, w, h);

    // Meter column at the right: badge, then the input and output columns with the VU scale between.
    const auto colW = std::min (w, juce::jlimit (90, 150, w / 7));
    const juce::Rectangle<int> column (w - colW, 0, colW, h);
    meterStrip = column.toFloat();
    const auto cW = w - colW;

    {
        auto col = column.reduced (6, 10);
        monogramBadge.setBounds (col.removeFromTop (34));
        col.removeFromTop (6);
        // Width left after the 26 px scale, halved: a column 116 wide gives 45 for output, 26 for
        // the scale and 45 for input.
        auto right = col.removeFromRight ((col.getWidth() - 26) / 2);
        vuScale.setBounds (col.removeFromRight (26));
        inCaption.setBounds (col.removeFromTop (14));
        inputMeter.setBounds (col);
        outCaption.setBounds (right.removeFromTop (14));
        outputMeter.setBounds (right);

        // The scale spans the caption row too, but its marks line up with the meters' segment
        // column: 0 dB at the top of the highest segment, -60 dB at the bottom of the lowest.
        const auto offset = static_cast<float> (inputMeter.getY() - vuScale.getY());
        // The meters need their bounds before their segment areas are read; offset turns meter
        // coordinates into the scale's, e.g. a meter at y 60 and a scale at y 46 give 14.
        vuScale.setLevelSpan (inputMeter.getSegmentArea (LevelMeter::segmentCount - 1).getY() + offset,
                              inputMeter.getSegmentArea (0).getBottom() + offset);
    }

    // Top strip: power, logo, A/B, then the needle meters above the gain-reduction row.
    const auto topH = std::min (h, topStripMaxHeight);
    {
        auto strip = juce::Rectangle<int> (0, 0, cW, topH).reduced (14, 8);
        // The button is 40 by 56 in a 32 px cell and moved up 22 px, so it reaches past its cell.
        powerButton.setBounds (strip.removeFromLeft (32).withSizeKeepingCentre (40, 56).translated (0, -22));
        strip.removeFromLeft (8);
        nuclearLogo.setBounds (strip.removeFromLeft (138).withSizeKeepingCentre (130, 130));
        strip.removeFromLeft (6);
        abSwitch.setBounds (strip.removeFromLeft (40).withSizeKeepingCentre (36, 20));
        strip.removeFromLeft (4);

        auto meters = strip;
        // At most 394 wide: 220 for the main meter, a 16 px gap, 158 for the output meter.
        auto needles = meters.removeFromTop (96).withSizeKeepingCentre (std::min (meters.getWidth(), 394), 96);
        mainNeedleMeter.setBounds (needles.removeFromLeft (220));
        needles.removeFromLeft (16);
        outputNeedleMeter.setBounds (needles);
        meters.removeFromTop (2);
        grCaption.setBounds (meters.removeFromTop (11));
        grMeter.setBounds (meters.reduced (4, 0));
    }

    // The three stacked panels.
    panelArea = juce::Rectangle<int> (0, topH, cW, h - topH).reduced (16, 14);
    {
        auto panels = panelArea;
        const auto ph = static_cast<float> (panels.getHeight());
        // Example: ph 500 gives a 210 px feedback panel, a 12 px gap, a 150 px control panel, a 12
        // px gap, and 116 px for THD.
        const auto hf = juce::roundToInt (ph * 0.42f);
        const auto hr = juce::roundToInt (ph * 0.30f);
        const auto feedback = panels.removeFromTop (hf);
        panels.removeFromTop (12);
        const auto control = panels.removeFromTop (hr);
        panels.removeFromTop (12);
        const auto thd = panels;

        // The cached background draws from these rectangles, but paint rebuilds it only when the
        // editor size no longer matches the cache.
        feedbackCorePanel = feedback.toFloat();
        controlRodPanel = control.toFloat();
        thdValvePanel = thd.toFloat();

        auto content = feedback.reduced (18, 10);
        auto header = content.removeFromTop (20);
        softSwitch.setBounds (header.removeFromRight (76));
        feedbackCoreHeader.setBounds (header);
        content.removeFromTop (4);
        layoutKnobRow (content, { &inputKnob, &ratioKnob, &attackKnob, &releaseKnob, &outputKnob, &colourKnob }, 160);

        content = control.reduced (18, 10);
        controlRodHeader.setBounds (content.removeFromTop (16));
        content.removeFromTop (4);
        sidechainEqGraph.setBounds (content.removeFromRight (std::max (160, content.getWidth() * 38 / 100)));
        content.removeFromRight (16);
        layoutKnobRow (content, { &scCutoffKnob, &scBoostCutKnob, &scFrequencyKnob, &scBandwidthKnob }, 120);

        content = thd.reduced (18, 10);
        thdValveHeader.setBounds (content.removeFromTop (16));
        content.removeFromTop (4);

        // Hidden on every layout; their bounds are never set here.
        for (auto* c : { static_cast<juce::Component*> (&clipDriveKnob.slider), static_cast<juce::Component*> (&clipDriveKnob.nameLabel),
                         static_cast<juce::Component*> (&clipDriveKnob.valueLabel) })
            c->setVisible (false);

        auto switches = content.removeFromLeft (std::min (130, content.getWidth() / 3));
        const auto upper = switches.removeFromTop (switches.getHeight() / 2);
        switches.removeFromTop (6);
        clipSwitch.setBounds (upper.withSizeKeepingCentre (upper.getWidth(), 24));
        limitSwitch.setBounds (switches.withSizeKeepingCentre (switches.getWidth(), 24));
        content.removeFromLeft (16);
        // The meter is at most 96 px tall, centred in what remains.
        thdMeter.setBounds (content.withSizeKeepingCentre (content.getWidth(), std::min (96, content.getHeight())));
    }

    // Repaints the whole editor so the background and divider follow the new size.
    repaint();
}

void TamskAudioProcessorEditor::layoutKnobRow (juce::Rectangle<int> area, std::initializer_list<KnobGroup*> knobs, int maxKnob)
{
    const auto n = static_cast<int> (knobs.size());
    if (n == 0)
        return;

    // Integer division leaves any remainder unused at the right.
    const auto cellW = area.getWidth() / n;
    auto d = std::min (area.getHeight() - 44, cellW - 14);
    // Example: a 600 by 120 area with 6 knobs gives cellW 100 and d = min(76, 86) = 76; at 90 px
    // tall, d would be 46, raised to 56.
    d = d < 56 ? 56 : std::min (d, maxKnob); // the floor holds even where the knob then overlaps its labels

    for (auto* knob : knobs)
    {
        const auto cell = area.removeFromLeft (cellW);
        const auto x = cell.getX(), y = cell.getY(), cw = cell.getWidth(), ch = cell.getHeight();
        // Name label up to 16 px, value label up to 20 px, and the knob is centred in what lies
        // between; a 30 px cell gives 16, 14 and 0.
        const auto nh = std::min (ch, 16);
        const auto vh = std::min (ch - nh, 20);
        const auto mid = ch - nh - vh;

        knob->nameLabel.setBounds (x, y, cw, nh);
        knob->slider.setBounds (x + cw / 2 - d / 2, y + nh + mid / 2 - d / 2, d, d);
        knob->valueLabel.setBounds (x + 3, y + ch - vh, std::max (0, cw - 6), std::max (0, vh));
    }
}

void TamskAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Rebuilt when there is no cache yet or the size changed.
    if (backgroundCache.isNull() || backgroundCache.getWidth() != getWidth() || backgroundCache.getHeight() != getHeight())
        rebuildBackground();

    if (backgroundCache.isValid())
        g.drawImageAt (backgroundCache, 0, 0);

    g.setColour (Theme::Palette::blue.withAlpha (static_cast<juce::uint8> (46)));
    // The divider is drawn over the cache on every paint, 24 px in from each side.
    const auto lineY = static_cast<float> (std::min (getHeight(), topStripMaxHeight));
    g.drawLine (24.0f, lineY, static_cast<float> (getWidth() - 24), lineY, 1.0f);

    // With the power off, a dark veil covers the panels only.
    if (! powerButton.getToggleState() && ! panelArea.isEmpty())
    {
        g.setColour (Theme::Palette::black.withAlpha ((juce::uint8) 0x73));
        g.fillRect (panelArea);
    }
}

void TamskAudioProcessorEditor::rebuildBackground()
{
    // At least 1 by 1, so the image never gets a zero size; RGB with no alpha, cleared.
    const auto w = std::max (1, getWidth());
    const auto h = std::max (1, getHeight());
    backgroundCache = juce::Image (juce::Image::RGB, w, h, true, juce::NativeImageType());

    juce::Graphics g (backgroundCache);
    // Layered in order: the inset base, then the three panels, then the meter strip's scanlines.
    Theme::drawInsetPanel (g, { 0.0f, 0.0f, static_cast<float> (w), static_cast<float> (h) });
    drawPanel (g, feedbackCorePanel, Theme::Palette::blue);
    drawPanel (g, controlRodPanel, Theme::Palette::amber);
    drawPanel (g, thdValvePanel, Theme::Palette::red);

    if (! meterStrip.isEmpty())
        Theme::drawScanlinePanel (g, meterStrip);
}

void TamskAudioProcessorEditor::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    // A panel with no area draws nothing.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    Theme::drawShadowedPanel (g, area, accent, panelCorner);

    juce::Path face;
    face.addRoundedRectangle (area, panelCorner);

    // Clipped to the rounded face so the fill and reflection stay inside the corners; the restore
    // keeps later panels unclipped.
    g.saveState();
    g.reduceClipRegion (face);
    Theme::drawPanelFace (g, area, panelCorner);
    Theme::drawGlassReflection (g, area);
    g.restoreState();
}
