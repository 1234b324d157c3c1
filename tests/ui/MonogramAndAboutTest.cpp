/*
 * Checks the embedded artwork, the monogram badge and the About overlay. It confirms that each
 * picture decodes once and is shared through the image cache, and that the badge fits its image
 * centred by aspect and calls onClick on every press. It checks that computeLayout places the
 * card, link, seal and picture at known coordinates for given bounds and picture aspect, and that
 * a press on the overlay either opens the link or closes the overlay. The layout tests call the
 * static computeLayout directly, while the hit-test needs a render first, because the overlay only
 * knows its link area after painting.
 */
#include "WidgetTestSupport.h"

#include "ui/AboutOverlay.h"
#include "ui/KelvoarnMonogram.h"

#include <VorlakAssets.h>

#include <gtest/gtest.h>

#include <vector>

using WidgetTest::coloursNear;

namespace
{
// A software image of one flat colour, so that any pixel of the drawn picture can be checked
// against that colour.
juce::Image solidImage (juce::Image::PixelFormat format, int width, int height, juce::Colour colour)
{
    juce::Image image (format, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// A tolerance of 0.01 px covers the two-decimal expected values, which come from fractional layout
// such as 642 x 0.02 = 12.84.
void expectRectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << actual.toString();
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << actual.toString();
}

// Width over height of the 213 x 260 About picture, the aspect computeLayout receives when a
// picture is present; passing 0 instead means no picture.
constexpr float aboutAspect = 213.0f / 260.0f;

// An overlay with a counting close handler and a link opener that records instead of launching.
struct OverlayFixture : ::testing::Test
{
    OverlayFixture()
    {
        // The default editor size, so fixture presses line up with the coordinates in
        // DefaultEditorSize.
        overlay.setBounds (0, 0, 760, 642);
        overlay.onClose = [this] { ++closes; };
        // Records the URL text instead of opening it, so a test can tell which press opened a
        // link.
        overlay.openLink = [this] (const juce::URL& url) { opened.push_back (url.toString (false)); };
    }

    // Sends the press straight to mouseDown, without any window or mouse source.
    void press (float x, float y) { overlay.mouseDown (WidgetTest::mouseEventAt (overlay, { x, y })); }

    AboutOverlay overlay;
    int closes = 0;
    std::vector<juce::String> opened;
};
} // namespace

//==============================================================================
TEST (EmbeddedArtwork, DecodesThroughTheImageCacheAtItsSizes)
{
    // A default-constructed badge loads the embedded artwork: 881 x 732 with alpha, whereas the
    // overlay picture is 213 x 260 and opaque.
    KelvoarnMonogram badge;
    ASSERT_TRUE (badge.getImage().isValid());
    EXPECT_EQ (badge.getImage().getBounds(), juce::Rectangle<int> (0, 0, 881, 732));
    EXPECT_TRUE (badge.getImage().hasAlphaChannel());

    AboutOverlay overlay;
    ASSERT_TRUE (overlay.getImage().isValid());
    EXPECT_EQ (overlay.getImage().getBounds(), juce::Rectangle<int> (0, 0, 213, 260));
    EXPECT_FALSE (overlay.getImage().hasAlphaChannel());

    // The second badge gets the cached image, not a second decode.
    KelvoarnMonogram second;
    // Equality of juce::Image compares the shared pixel data, so equal images here are one decode,
    // not two.
    EXPECT_EQ (second.getImage(), badge.getImage());
    // The cache key is the address of the embedded PNG data cast to an integer; the lookup returns
    // the badge's image only if it was cached under that key.
    EXPECT_EQ (juce::ImageCache::getFromHashCode (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_int> (VorlakAssets::kelvoarn_monogram_png))),
               badge.getImage());
}

TEST (KelvoarnMonogram, FitsTheImageCentredWithItsAspect)
{
    // Worked: in 96 x 34 the height limits, so the width is 34 x 881 / 732 = 40.9, taken as 40,
    // and x = (96 - 40) / 2 = 28; in 150 x 150 the width limits, so the height is 150 x 732 / 881
    // = 124.6, taken as 124, and y = (150 - 124) / 2 = 13.
    EXPECT_EQ (KelvoarnMonogram::getImageArea (96, 34, 881, 732), juce::Rectangle<int> (28, 0, 40, 34));
    EXPECT_EQ (KelvoarnMonogram::getImageArea (150, 150, 881, 732), juce::Rectangle<int> (0, 13, 150, 124));

    // Drawn where the area says: a solid picture covers (28, 0, 40, 34) and nothing else.
    KelvoarnMonogram badge (solidImage (juce::Image::ARGB, 881, 732, juce::Colours::orange));
    badge.setBounds (0, 0, 96, 34);
    const auto image = WidgetTest::render (badge);
    // (48, 17) is the middle of the area and (29, 1) lies just inside its top-left corner.
    EXPECT_TRUE (coloursNear (image.getPixelAt (48, 17), juce::Colours::orange, 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (29, 1), juce::Colours::orange, 2));
    // Column 26 is left of x = 28 and column 69 is past the area's right end at 28 + 40 = 68, so
    // both stay transparent.
    EXPECT_EQ (image.getPixelAt (26, 17).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (69, 17).getAlpha(), 0);
}

TEST (KelvoarnMonogram, EveryPressCallsOnClickEvenWithoutAnImage)
{
    // An empty image: the badge must still take clicks and paint nothing.
    KelvoarnMonogram badge { juce::Image() };
    badge.setBounds (0, 0, 96, 34);
    const auto event = WidgetTest::mouseEventAt (badge, { 5.0f, 5.0f });

    // With onClick unset, the press must simply be ignored.
    badge.mouseDown (event); // no handler: nothing happens

    int clicks = 0;
    badge.onClick = [&] { ++clicks; };
    badge.mouseDown (event);
    badge.mouseDown (event); // both presses of a double click
    EXPECT_EQ (clicks, 2);

    // With no image, every pixel of the 96 x 34 render must stay fully transparent.
    const auto image = WidgetTest::render (badge);
    for (int y = 0; y < 34; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

//==============================================================================
TEST (AboutOverlayLayout, DefaultEditorSize)
{
    // Worked: the card is 560 wide and centred, so x = (760 - 560) / 2 = 100; its height is 0.96 x
    // 642 and y = 0.02 x 642. The content is inset 30 and 14. The seal centre x is 630 - 29
    // (content right minus radius), level with the link's centre row 560.16 + 8. The picture is 76
    // high and 76 x 213 / 260 = 62.26 wide, centred at (760 - 62.26) / 2 = 348.87.
    const auto layout = AboutOverlay::computeLayout ({ 0.0f, 0.0f, 760.0f, 642.0f }, aboutAspect);

    expectRectNear (layout.card, { 100.0f, 12.84f, 560.0f, 616.32f });
    expectRectNear (layout.content, { 130.0f, 26.84f, 500.0f, 588.32f });
    expectRectNear (layout.linkArea, { 130.0f, 560.16f, 432.0f, 16.0f });
    EXPECT_NEAR (layout.sealCentre.x, 601.0f, 0.01f);
    EXPECT_NEAR (layout.sealCentre.y, 568.16f, 0.01f);
    EXPECT_NEAR (layout.sealRadius, 29.0f, 0.01f);
    expectRectNear (layout.picture, { 348.87f, 455.16f, 62.26f, 76.0f });
    expectRectNear (layout.titleRow, { 130.0f, 26.84f, 440.0f, 30.0f });
    expectRectNear (layout.versionBox, { 570.0f, 26.84f, 60.0f, 30.0f });
    expectRectNear (layout.tagline, { 130.0f, 56.84f, 500.0f, 20.0f });
    EXPECT_NEAR (layout.separatorY, 86.84f, 0.01f);
    EXPECT_NEAR (layout.textTop, 96.84f, 0.01f);

    // The picture goes into whole pixels, each value truncated.
    EXPECT_EQ (static_cast<int> (layout.picture.getX()), 348);
    EXPECT_EQ (static_cast<int> (layout.picture.getY()), 455);
    EXPECT_EQ (static_cast<int> (layout.picture.getWidth()), 62);
}

TEST (AboutOverlayLayout, MissingPictureMovesNothingElse)
{
    const auto with = AboutOverlay::computeLayout ({ 0.0f, 0.0f, 760.0f, 642.0f }, aboutAspect);
    // An aspect of 0 means there is no picture; every other area must come out exactly equal.
    const auto without = AboutOverlay::computeLayout ({ 0.0f, 0.0f, 760.0f, 642.0f }, 0.0f);

    EXPECT_TRUE (without.picture.isEmpty());
    EXPECT_EQ (without.linkArea, with.linkArea);
    EXPECT_EQ (without.sealCentre, with.sealCentre);
    EXPECT_EQ (without.titleRow, with.titleRow);
    EXPECT_EQ (without.tagline, with.tagline);
    EXPECT_EQ (without.textTop, with.textTop);
}

TEST (AboutOverlayLayout, WideOverlayKeepsTheCard560WideAndFullHeight)
{
    // The card stays 560 wide, at (1700 - 560) / 2 = 570, while its height follows the editor:
    // 0.96 x 1332 = 1278.72.
    const auto layout = AboutOverlay::computeLayout ({ 0.0f, 0.0f, 1700.0f, 1332.0f }, aboutAspect);
    expectRectNear (layout.card, { 570.0f, 26.64f, 560.0f, 1278.72f });
    EXPECT_NEAR (layout.content.getWidth(), 500.0f, 0.01f);
}

TEST_F (OverlayFixture, LinkHitTestIncludesLeftAndTopEdgesOnly)
{
    // Before the first paint there is no link: every press closes.
    press (200.0f, 568.0f);
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (opened.empty());

    WidgetTest::render (overlay);
    const auto link = overlay.getLinkArea();
    expectRectNear (link, { 130.0f, 560.16f, 432.0f, 16.0f });

    struct Case
    {
        float x, y;
        bool opens;
    };

    // Left and top edges count as inside, right and bottom edges as outside, as with
    // juce::Rectangle::contains; any press off the link closes the overlay.
    const Case cases[] = {
        { link.getX(), link.getCentreY(), true },       // left edge
        { link.getCentreX(), link.getY(), true },       // top edge
        { link.getRight(), link.getCentreY(), false },  // right edge
        { link.getCentreX(), link.getBottom(), false }, // bottom edge
        { 300.0f, 300.0f, false },                      // the card
        { 10.0f, 10.0f, false },                        // the backdrop
    };

    for (const auto& c : cases)
    {
        closes = 0;
        opened.clear();
        press (c.x, c.y);
        // Each press does exactly one thing: it opens the link or it closes the overlay, never
        // both.
        EXPECT_EQ (opened.size(), c.opens ? 1u : 0u) << c.x << ", " << c.y;
        EXPECT_EQ (closes, c.opens ? 0 : 1) << c.x << ", " << c.y;
    }

    press (link.getX(), link.getY());
    ASSERT_FALSE (opened.empty());
    EXPECT_EQ (opened.back(), AboutOverlay::getMakerUrl().toString (false));
    EXPECT_TRUE (opened.back().contains (".example"));
}

TEST (AboutOverlayPainting, BackdropCardAndPicture)
{
    // An opaque green picture, so its pixels cannot be confused with the card or the backdrop.
    AboutOverlay overlay (solidImage (juce::Image::RGB, 213, 260, juce::Colour (0xff00ff00)));
    overlay.setBounds (0, 0, 760, 642);
    const auto image = WidgetTest::render (overlay);

    // The translucent backdrop beside the card; the opaque picture inside its rounded clip.
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 300), juce::Colour (0xe0000000), 1));
    // (379, 493) lies inside the picture rectangle from DefaultEditorSize, about 348.9 to 411.1
    // across and 455.2 to 531.2 down.
    EXPECT_TRUE (coloursNear (image.getPixelAt (379, 493), juce::Colour (0xff00ff00), 1));

    // Without a picture the same spot shows the card's face, not the picture.
    AboutOverlay bare { juce::Image() };
    bare.setBounds (0, 0, 760, 642);
    const auto face = WidgetTest::render (bare).getPixelAt (379, 493);
    // Low green shows that no picture was drawn at that spot.
    EXPECT_LT (face.getGreen(), 80);
}

// The seal sits at the same radius at every editor size; each of its words shows whole there,
// squeezed into its box if need be, never cut short or ended with an ellipsis.
TEST (AboutOverlaySeal, EveryWordShowsWholeInsideItsBox)
{
    for (const auto size : { juce::Point<float> (760.0f, 642.0f), juce::Point<float> (1000.0f, 800.0f),
                             juce::Point<float> (1700.0f, 1332.0f) })
    {
        const auto layout = AboutOverlay::computeLayout ({ 0.0f, 0.0f, size.x, size.y }, aboutAspect);

        for (const auto& word : AboutOverlay::layoutSealWords (layout.sealCentre, layout.sealRadius))
        {
            SCOPED_TRACE (word.text + " at " + size.toString());
            auto glyphs = word.glyphs;
            juce::String shown;
            // Rebuilds the shown text from the glyphs, so a dropped character or an added ellipsis
            // makes it differ from word.text.
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            EXPECT_EQ (shown, word.text);

            // The ink bounds of all glyphs: -1 runs to the last glyph, and false leaves out
            // whitespace.
            const auto inked = glyphs.getBoundingBox (0, -1, false);
            // The glyph positions are relative to the box's own top-left, hence the zero origin;
            // 0.01 px allows for float rounding.
            const auto box = word.box.withZeroOrigin().toFloat().expanded (0.01f);
            EXPECT_TRUE (box.contains (inked)) << inked.toString() << " outside " << box.toString();
        }
    }
}
