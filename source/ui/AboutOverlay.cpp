/*
 * Lays out and paints the about card, and turns presses into either a link launch or a close
 * request. paint first calls computeLayout, which reserves the card's rows from the bottom up
 * (margins, the link row with its seal, an optional picture strip) and then from the top (title,
 * tagline, separator), and then draws each part. paint also stores the link rectangle that
 * mouseDown hit-tests, so a press before the first paint can never match the link. The seal's
 * words come from layoutSealWords. The text flow is a fixed table of blocks, drawn one below the
 * other, each placed where the previous one ended.
 */
#include "AboutOverlay.h"

#include "Theme.h"

#include <VorlakAssets.h>

namespace
{
// The maker's page until it has a public one; the caption is its short form.
constexpr const char* makerAddress = "https://kelvoarn.example/";
// The text drawn and underlined as the link; a press anywhere in the link area opens the full
// address, whatever this caption says.
constexpr const char* makerCaption = "kelvoarn.example";

using namespace Theme::Palette;

// The extra kerning is a factor of the font height, as JUCE defines it, so 0.08 spreads a 10-pixel
// font by about 0.8 pixels per letter.
juce::Font makeFont (float height, int style, float extraKerning = 0.0f)
{
    return juce::Font (juce::FontOptions (height, style)).withExtraKerningFactor (extraKerning);
}

// One line at most: a text too long for its box is squeezed or shortened rather than wrapped into
// the next row. The float box is rounded to whole pixels first.
void drawFittedLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Justification justification)
{
    g.drawFittedText (text, box.toNearestInt(), justification, 1);
}

// One entry of the text flow. A heading takes a fixed 18-pixel row, and the other kinds wrap to
// their measured height; spacingAfter is added below either kind.
struct TextBlock
{
    const char* text;
    enum class Kind
    {
        body,
        feature,
        heading
    } kind;
    float spacingAfter;
};

// Drawn in this order. The heading's spacing of 22 must cover its own 18-pixel row, because
// headings advance y by spacingAfter alone.
const TextBlock textFlow[] = {
    { "Made for people who shape sound for a living, Vorlak Q7 is a precise feedback compressor that hands "
      "you every part of the dynamics while the music keeps its life.",
      TextBlock::Kind::body, 8.0f },
    { "Its roots are in the analogue feedback designs of the past, and it pairs their character with modern "
      "precision. It can stay invisible and simply ride the level, or lend the sound a rich harmonic colour, "
      "and on a mix or a master it reacts the way your ears expect.",
      TextBlock::Kind::body, 8.0f },
    { "Beyond compression, it gathers a whole dynamics chain into one simple workflow:",
      TextBlock::Kind::body, 6.0f },
    { "Precision Feedback Compression \xe2\x80\xa2 Integrated Sidechain EQ \xe2\x80\xa2 Soft Clip Saturation "
      "\xe2\x80\xa2 Peak Limiter \xe2\x80\xa2 Real-Time THD Metering \xe2\x80\xa2 High-Resolution Gain "
      "Reduction Metering",
      TextBlock::Kind::feature, 14.0f },
    { "The Kelvo Arn System Philosophy", TextBlock::Kind::heading, 22.0f },
    { "For Kelvo Arn System, calibrating a tool is woven into how it is engineered, never a last touch before "
      "it ships.",
      TextBlock::Kind::body, 8.0f },
    { "Each of our tools goes through design, measurement, testing and calibration, so that it stays accurate "
      "and stable and reads the same every time. Its controls answer predictably and repeatably, whether they "
      "sit on one track or carry a complete mastering session.",
      TextBlock::Kind::body, 8.0f },
    { "Our goal is professional tools that work like precision instruments: no parameter without a reason, "
      "and no decision that does not serve the music.",
      TextBlock::Kind::body, 0.0f },
};
} // namespace

// If the embedded data does not decode, the image is null and paint leaves the picture strip out.
AboutOverlay::AboutOverlay()
    : AboutOverlay (juce::ImageCache::getFromMemory (VorlakAssets::brisa_about_png, VorlakAssets::brisa_about_pngSize))
{
}

// The default link opener discards the launch result, so a browser that fails to open causes no
// error here.
AboutOverlay::AboutOverlay (const juce::Image& picture)
    : openLink ([] (const juce::URL& url) { juce::ignoreUnused (url.launchInDefaultBrowser()); }),
      aboutImage (picture)
{
}

juce::URL AboutOverlay::getMakerUrl()
{
    return juce::URL (makerAddress);
}

void AboutOverlay::mouseDown (const juce::MouseEvent& event)
{
    // The hit test uses the link rectangle of the last paint; the overlay stays open on a link press.
    if (linkArea.contains (event.position))
    {
        if (openLink)
            openLink (getMakerUrl());
        return;
    }

    // Any press outside the link, the card itself included, asks the owner to close; with no
    // onClose set, nothing happens.
    if (onClose)
        onClose();
}

// Worked example for 800 x 600 bounds: the insets are max(48, 16) = 48 and max(12, 8) = 12, giving
// a 704 x 576 area. The card is min(560, 704) = 560 wide, centred, with the full 576 height. The
// content is inset by min(39.2, 30) = 30 and 14, giving 500 x 548. From the bottom, 18 pixels of
// margin, then the 58-pixel link row and an 8-pixel gap are taken.
AboutOverlay::Layout AboutOverlay::computeLayout (juce::Rectangle<float> bounds, float pictureAspect) noexcept
{
    Layout layout;

    const auto insetX = std::max (bounds.getWidth() * 0.06f, 16.0f);
    const auto insetY = std::max (bounds.getHeight() * 0.02f, 8.0f);
    const auto area = bounds.reduced (insetX, insetY);
    // The card is never wider than 560 pixels; in a narrower window it shrinks to the area's width
    // but keeps the full height.
    layout.card = area.withSizeKeepingCentre (std::min (560.0f, area.getWidth()), area.getHeight());

    auto content = layout.card.reduced (std::min (layout.card.getWidth() * 0.07f, 30.0f), 14.0f);
    layout.content = content;

    content.removeFromBottom (14.0f);
    content.removeFromBottom (4.0f);
    auto linkRow = content.removeFromBottom (58.0f);
    content.removeFromBottom (8.0f);

    // The right 68 pixels hold the seal: a 10-pixel gap and a 58 x 58 square, which gives a radius
    // of 29. The link rectangle is 16 pixels tall, centred vertically in the row (21 pixels down).
    const auto linkPart = linkRow.removeFromLeft (linkRow.getWidth() - 68.0f);
    layout.linkArea = { linkPart.getX(), linkPart.getY() + (linkPart.getHeight() - 16.0f) / 2.0f, linkPart.getWidth(), 16.0f };

    linkRow.removeFromLeft (10.0f);
    layout.sealCentre = linkRow.getCentre();
    layout.sealRadius = std::min (linkRow.getWidth(), linkRow.getHeight()) / 2.0f;

    // An aspect of 0 takes no strip and leaves the picture rectangle empty, which paint checks.
    // Otherwise the strip is at most 76 pixels tall, so a 2:1 image becomes 152 x 76, centred.
    if (pictureAspect > 0.0f)
    {
        const auto strip = content.removeFromBottom (std::min (content.getHeight(), 76.0f));
        layout.picture = strip.withSizeKeepingCentre (pictureAspect * strip.getHeight(), strip.getHeight());
        content.removeFromBottom (10.0f);
    }

    auto titleRow = content.removeFromTop (30.0f);
    layout.versionBox = titleRow.removeFromRight (60.0f);
    layout.titleRow = titleRow;
    layout.tagline = content.removeFromTop (20.0f);

    // The separator sits in the middle of the 20-pixel gap between the tagline and the first
    // paragraph.
    content.removeFromTop (10.0f);
    layout.separatorY = content.getY();
    content.removeFromTop (10.0f);
    layout.textTop = content.getY();
    return layout;
}

void AboutOverlay::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (black.withAlpha (static_cast<juce::uint8> (0xe0)));
    g.fillRect (bounds);

    // A null image gives an aspect of 0, the value computeLayout reads as no picture.
    const auto pictureAspect = aboutImage.isValid()
                                   ? static_cast<float> (aboutImage.getWidth()) / static_cast<float> (aboutImage.getHeight())
                                   : 0.0f;
    const auto layout = computeLayout (bounds, pictureAspect);

    Theme::drawPanelFace (g, layout.card, 14.0f);
    Theme::drawGlassReflection (g, layout.card);

    g.setColour (amber.withAlpha (static_cast<juce::uint8> (128)));
    g.drawRoundedRectangle (layout.card.reduced (0.5f), 14.0f, 1.0f);

    // Link caption, underlined over the caption's own width.
    linkArea = layout.linkArea;
    const auto linkFont = makeFont (13.0f, juce::Font::bold, 0.04f);
    g.setColour (blue);
    g.setFont (linkFont);
    drawFittedLine (g, makerCaption, linkArea, juce::Justification::centredLeft);

    // The press area stays the full link rectangle; only the underline stops where the glyphs end.
    juce::GlyphArrangement caption;
    caption.addLineOfText (linkFont, makerCaption, 0.0f, 0.0f);
    const auto underlineLength = caption.getBoundingBox (0, -1, true).getWidth();
    // The underline sits 3 pixels above the bottom of the 16-pixel link box.
    g.drawLine (linkArea.getX(), linkArea.getBottom() - 3.0f, linkArea.getX() + underlineLength, linkArea.getBottom() - 3.0f, 1.0f);

    drawSeal (g, layout.sealCentre, layout.sealRadius);

    if (! layout.picture.isEmpty())
    {
        {
            // The saved state limits the rounded clip to the image, so the frame drawn after this
            // block and the later text are not clipped.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (layout.picture, 6.0f);
            g.reduceClipRegion (clip);
            g.setOpacity (1.0f);
            // The whole source image is scaled into the picture rectangle, truncated to whole
            // pixels. That rectangle already has the image's aspect, so the image is not
            // distorted.
            g.drawImage (aboutImage,
                         static_cast<int> (layout.picture.getX()), static_cast<int> (layout.picture.getY()),
                         static_cast<int> (layout.picture.getWidth()), static_cast<int> (layout.picture.getHeight()),
                         0, 0, aboutImage.getWidth(), aboutImage.getHeight());
        }

        g.setColour (amber.withAlpha (0.4f));
        g.drawRoundedRectangle (layout.picture, 6.0f, 1.0f);
    }

    g.setColour (labelGrey);
    g.setFont (makeFont (10.0f, juce::Font::bold, 0.08f));
    drawFittedLine (g, "v1.1.4", layout.versionBox, juce::Justification::centredRight);

    g.setColour (amber);
    g.setFont (makeFont (22.0f, juce::Font::bold, 0.12f));
    drawFittedLine (g, "ABOUT VORLAK Q7", layout.titleRow, juce::Justification::centredLeft);

    g.setColour (blue.withAlpha (0.85f));
    g.setFont (makeFont (12.5f, juce::Font::italic, 0.1f));
    drawFittedLine (g, "Dynamics. Refined.", layout.tagline, juce::Justification::centredLeft);

    g.setColour (housing);
    g.drawLine (layout.content.getX(), layout.separatorY, layout.content.getRight(), layout.separatorY, 1.0f);

    // The text flow runs on below the separator, bounded neither by the card nor by the rows below.
    const auto bodyFont = makeFont (12.5f, juce::Font::plain);
    const auto featureFont = makeFont (11.5f, juce::Font::plain);
    const auto headingFont = makeFont (15.0f, juce::Font::bold);
    const auto x = layout.content.getX();
    const auto width = layout.content.getWidth();
    auto y = layout.textTop;

    // y carries the running top down the flow: paragraph blocks move it to where their laid-out
    // text ends plus their spacing, and headings move it by their spacing alone.
    for (const auto& block : textFlow)
    {
        // The table's texts are UTF-8, so they are decoded as UTF-8 rather than as plain
        // characters.
        const auto text = juce::String (juce::CharPointer_UTF8 (block.text));

        switch (block.kind)
        {
            case TextBlock::Kind::heading:
                g.setColour (blue);
                g.setFont (headingFont);
                drawFittedLine (g, text, { x, y, width, 18.0f }, juce::Justification::centredLeft);
                y += block.spacingAfter;
                break;

            case TextBlock::Kind::feature:
                y = drawParagraph (g, text, { x, y, width, 0.0f }, featureFont, amber, 1.3f) + block.spacingAfter;
                break;

            case TextBlock::Kind::body:
                y = drawParagraph (g, text, { x, y, width, 0.0f }, bodyFont, Theme::Palette::lightText, 1.3f) + block.spacingAfter;
                break;
        }
    }
}

// The rotation about the seal centre applies to the rings, the words and the specks alike; the
// saved state undoes it when the function returns.
void AboutOverlay::drawSeal (juce::Graphics& g, juce::Point<float> centre, float r)
{
    const auto cx = centre.x;
    const auto cy = centre.y;

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::rotation (-0.13962634f, cx, cy)); // 8 degrees anticlockwise

    g.setColour (red.withAlpha (static_cast<juce::uint8> (209)));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.8f);
    g.drawEllipse (cx - 0.82f * r, cy - 0.82f * r, 1.64f * r, 1.64f * r, 0.9f);

    // Each word's glyphs were laid out at the origin, so a translation by the box's top left
    // places them, and the tilt is applied on top of that.
    for (const auto& word : layoutSealWords (centre, r))
        word.glyphs.draw (g, juce::AffineTransform::translation (word.box.getPosition().toFloat()));

    // Worn ink specks scattered over the stamp.
    for (int i = 0; i < 46; ++i)
    {
        // The specks follow a fixed formula, so every repaint draws the same pattern. The angle
        // grows by 0.151 radians per speck, the distance stays between 0.32r and 0.98r, and the
        // alpha between 0 and 0.16. Speck 0, for example, sits 0.32r to the right of the centre
        // with alpha 0, so it is invisible.
        const auto t = static_cast<float> (i);
        const auto a = 0.151f * t;
        const auto d = (std::abs (std::sin (2.3f * t)) * 0.66f + 0.32f) * r;
        const auto px = cx + std::cos (a) * d;
        const auto py = cy + std::sin (a) * d;
        g.setColour (red.withAlpha (std::abs (std::sin (1.7f * t)) * 0.16f));
        g.fillEllipse (px - 0.6f, py - 0.6f, 1.2f, 1.2f);
    }
}

std::vector<AboutOverlay::SealWord> AboutOverlay::layoutSealWords (juce::Point<float> centre, float r)
{
    const auto cx = centre.x;
    const auto cy = centre.y;
    const auto calibratedFont = makeFont (0.3f * r, juce::Font::bold, 0.08f);
    const auto makerFont = makeFont (0.2f * r, juce::Font::bold, 0.04f);

    // The first word takes the larger font and the upper box, and the two lower words share the
    // smaller font. With r = 29 the heights are 8.7 and 5.8 pixels, and the boxes are rounded to
    // whole pixels.
    std::vector<SealWord> words {
        { "CALIBRATED", juce::Rectangle<float> (cx - 0.78f * r, cy - 0.52f * r, 1.56f * r, 0.4f * r).toNearestInt(), {} },
        { "KELVO ARN", juce::Rectangle<float> (cx - 0.7f * r, cy + 0.06f * r, 1.4f * r, 0.32f * r).toNearestInt(), {} },
        { "SYSTEM", juce::Rectangle<float> (cx - 0.7f * r, cy + 0.36f * r, 1.4f * r, 0.3f * r).toNearestInt(), {} },
    };

    // Fitted as drawFittedText fits the card's other texts (laid out at the origin, then moved to
    // the box): a word wider than its box is squeezed, never cut.
    for (auto& word : words)
        word.glyphs.addFittedText (&word == &words.front() ? calibratedFont : makerFont, word.text, 0.0f, 0.0f,
                                   static_cast<float> (word.box.getWidth()), static_cast<float> (word.box.getHeight()),
                                   juce::Justification::centred, 1);

    return words;
}

// Lays the text out at the area's width with a height large enough never to limit it, and ignores
// the area's own height. It then draws the text at its measured height and returns the y where it
// ends, which paint uses as the next block's top.
float AboutOverlay::drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                   const juce::Font& font, juce::Colour colour, float lineSpacing)
{
    juce::AttributedString paragraph;
    paragraph.setWordWrap (juce::AttributedString::byWord);
    paragraph.setJustification (juce::Justification::left);
    paragraph.setLineSpacing (lineSpacing);
    paragraph.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (paragraph, area.getWidth(), 1.0e7f);
    layout.draw (g, { area.getX(), area.getY(), area.getWidth(), std::max (0.0f, layout.getHeight()) });
    return area.getY() + layout.getHeight();
}
