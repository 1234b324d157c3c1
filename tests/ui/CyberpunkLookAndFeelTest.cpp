/*
 * Tests CyberpunkLookAndFeel by drawing labels and knobs into images and checking pixels. It also
 * checks the static helpers for knob geometry, lit tick count, tick colour, end style and drawn
 * position directly. KnobRender draws one knob on black when it is built, then samples pixels
 * along a radial line through each tick. Its tick angles assume 50 ticks spaced evenly from
 * startAngle to endAngle. The fixture attaches the look and feel to its label in SetUp and
 * detaches it in TearDown, so each label test reads colours and fonts through it.
 */
#include "WidgetTestSupport.h"

#include "ui/CyberpunkLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using WidgetTest::imagesEqual;
using WidgetTest::isBlank;
using WidgetTest::makeImage;

namespace
{
// A sweep of 1.6 pi. Every drawRotarySlider call here and forEachTickPixel use these same two
// angles.
constexpr float startAngle = 1.2f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.8f * juce::MathConstants<float>::pi;

const juce::Colour blue { 0xff2fb6ff };
const juce::Colour yellow { 0xfff5e642 };
const juce::Colour red { 0xffff3b30 };

// The largest difference in any one channel, alpha included: 0 for equal colours, so a tolerance
// of 3 allows only rounding.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

// A knob drawn on black, with the pixels along each tick of its ring at hand.
class KnobRender
{
public:
    KnobRender (CyberpunkLookAndFeel& lookAndFeel, juce::Slider& slider, float position, int size = 200)
        : image (makeImage (size, size, juce::Colours::black)),
          geometry (CyberpunkLookAndFeel::getKnobGeometry (0, 0, size, size))
    {
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, startAngle, endAngle, slider);
    }

    // The pixel along the tick's middle closest to a colour (anti-aliasing softens the others).
    juce::Colour closestOnTick (int tick, juce::Colour target) const
    {
        // Starting from black, a tick with no pixel nearer the target than black returns black.
        auto best = juce::Colours::black;
        forEachTickPixel (tick, [&] (juce::Colour c) {
            if (colourDistance (c, target) < colourDistance (best, target))
                best = c;
        });
        return best;
    }

    int brightestChannelOnTick (int tick) const
    {
        int brightest = 0;
        forEachTickPixel (tick, [&] (juce::Colour c) {
            // Alpha is ignored; only the highest of red, green and blue over the tick counts.
            brightest = juce::jmax (brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        });
        return brightest;
    }

    int countLitTicks() const
    {
        int count = 0;
        for (int i = 0; i < CyberpunkLookAndFeel::numTicks; ++i)
            if (isLit (i))
                ++count;
        return count;
    }

    bool isLit (int tick) const { return brightestChannelOnTick (tick) > 0x90; }

    juce::Colour pixelAt (float dx, float dy) const
    {
        // Offsets are from the knob's centre; flooring picks the pixel that contains the point.
        return image.getPixelAt ((int) std::floor (geometry.centre.x + dx), (int) std::floor (geometry.centre.y + dy));
    }

    juce::Image image;
    CyberpunkLookAndFeel::KnobGeometry geometry;

private:
    template <typename Visit>
    void forEachTickPixel (int tick, Visit&& visit) const
    {
        // Dividing by 49 places tick 0 at startAngle and tick 49 at endAngle (1.2 pi + 1.6 pi =
        // 2.8 pi).
        const auto angle = startAngle + (float) tick / 49.0f * (endAngle - startAngle);
        // Samples run from 28 % to 92 % of the ring width outside the cap, pulled in 1 px at each
        // end. For the 200 px knob (cap 82, ring 16) that is 87.48 to 95.72 px from the centre.
        const auto inner = geometry.capRadius + 0.28f * geometry.ringWidth + 1.0f;
        const auto outer = geometry.capRadius + 0.92f * geometry.ringWidth - 1.0f;

        // Steps of a quarter pixel visit every pixel the line crosses, some more than once.
        // Repeats do not change a maximum or a closest match.
        for (auto d = inner; d <= outer; d += 0.25f)
        {
            const auto point = geometry.centre.getPointOnCircumference (d, angle);
            visit (image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y)));
        }
    }
};

class CyberpunkLookAndFeelTest : public ::testing::Test
{
protected:
    CyberpunkLookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Label label;

    void SetUp() override { label.setLookAndFeel (&lookAndFeel); }
    void TearDown() override { label.setLookAndFeel (nullptr); }

    juce::Image renderLabel (int width = 80, int height = 20)
    {
        // drawLabel works within the label's own bounds, so they are set to match the image.
        label.setBounds (0, 0, width, height);
        auto image = makeImage (width, height);
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);
        return image;
    }
};
} // namespace

//==============================================================================
// Where JUCE shows a slider's text box, the box JUCE builds reads in light text on a clear ground;
// a label that sets no colour of its own is grey.
TEST_F (CyberpunkLookAndFeelTest, TextBoxesAndLabelsTakeTheirColoursFromIt)
{
    // Giving the slider the look and feel makes it rebuild its text box through it, so the colours
    // checked below come from CyberpunkLookAndFeel.
    juce::Slider withTextBox { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    withTextBox.setLookAndFeel (&lookAndFeel);
    withTextBox.setBounds (0, 0, 100, 120);

    juce::Label* textBox = nullptr;
    // If there were several Label children, the last one found would be used.
    for (auto* child : withTextBox.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            textBox = l;

    ASSERT_NE (textBox, nullptr);
    EXPECT_EQ (textBox->findColour (juce::Label::textColourId), juce::Colour (0xffe9edf2));
    EXPECT_EQ (textBox->findColour (juce::Label::backgroundColourId).getAlpha(), 0);
    EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId).getAlpha(), 0);
    withTextBox.setLookAndFeel (nullptr);

    // This label sets no colour of its own, so it shows the look and feel's grey.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff7d8590));
}

TEST_F (CyberpunkLookAndFeelTest, LabelFontIsElevenPixelBold)
{
    // A 20 px font on the label shows that getLabelFont ignores the label's size.
    label.setFont (juce::Font (juce::FontOptions (20.0f)));
    const auto font = lookAndFeel.getLabelFont (label);

    EXPECT_FLOAT_EQ (font.getHeight(), 11.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FALSE (font.isItalic());
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.06f);
    // Compared with JUCE's default sans-serif name, not with a resolved system font.
    EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST_F (CyberpunkLookAndFeelTest, LabelTextIsDrawnInCapitalsWithTheLabelsOwnFont)
{
    const juce::Font font (juce::FontOptions (14.0f));
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setText ("Ratio", juce::dontSendNotification);
    const auto drawn = renderLabel();

    // The expected image repeats the drawing by hand: the label's own 14 px font (not the 11 px
    // label font), the grey of an uncoloured label, upper-case text on one line. The pixels must
    // match exactly.
    auto expected = makeImage (80, 20);
    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (0xff7d8590));
        g.setFont (font);
        g.drawFittedText ("RATIO", 0, 0, 80, 20, juce::Justification::centred, 1, 0.0f);
    }

    EXPECT_FALSE (isBlank (drawn));
    EXPECT_TRUE (imagesEqual (drawn, expected));
}

TEST_F (CyberpunkLookAndFeelTest, LabelBackgroundOnlyFromItsOwnColour)
{
    // The look and feel's or a parent's background colour is not the label's own.
    lookAndFeel.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    // A background colour set on the look and feel alone draws nothing.
    EXPECT_TRUE (isBlank (renderLabel()));

    juce::Component parent;
    parent.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    parent.addAndMakeVisible (label);
    // Neither does one inherited from the parent component; the label is then taken out so the
    // next renders are standalone again.
    EXPECT_TRUE (isBlank (renderLabel()));
    parent.removeChildComponent (&label);

    // An own colour that is fully transparent still leaves the image blank.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    EXPECT_TRUE (isBlank (renderLabel()));

    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff0a1620));
    const auto image = renderLabel();
    // With an opaque own colour, the centre is exactly that colour and the corner pixel stays
    // clear.
    EXPECT_EQ (image.getPixelAt (40, 10), juce::Colour (0xff0a1620));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // rounded corner
    // The dark outline along the top edge.
    const auto edge = image.getPixelAt (40, 0);
    EXPECT_LT (edge.getBlue(), 0x20);
    EXPECT_GT (edge.getAlpha(), 0xc0);
}

TEST_F (CyberpunkLookAndFeelTest, InPlaceEditorUsesTheLabelFont)
{
    // The editor Label opens for in-place editing; opening it for real needs an on-screen window.
    struct EditableLabel final : juce::Label
    {
        using juce::Label::createEditorComponent;
    };

    // EditableLabel only exposes the protected createEditorComponent, so the editor can be built
    // without a window.
    EditableLabel editable;
    editable.setLookAndFeel (&lookAndFeel);
    editable.setFont (juce::Font (juce::FontOptions (20.0f)));
    {
        // The editor is freed at the end of this block, while the look and feel is still attached.
        const std::unique_ptr<juce::TextEditor> editor (editable.createEditorComponent());
        ASSERT_NE (editor, nullptr);
        EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 11.0f);
        EXPECT_TRUE (editor->getFont().isBold());
    }
    editable.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (CyberpunkKnobGeometry, HundredBySixtyBox)
{
    // A 100 x 60 box at (10, 20) has its centre at (60, 50). The expected cap radius is half the
    // size less the ring, 28 - 8 = 20, and for the large box 98 - 16 = 82. The hub's 4.4 is 0.22 x
    // 20, as the large box's 18.04 is 0.22 x 82.
    const auto geometry = CyberpunkLookAndFeel::getKnobGeometry (10, 20, 100, 60);

    EXPECT_EQ (geometry.centre, juce::Point<float> (60.0f, 50.0f));
    EXPECT_FLOAT_EQ (geometry.size, 56.0f);
    EXPECT_FLOAT_EQ (geometry.ringWidth, 8.0f); // 0.11 x 56 = 6.16, raised to 8
    EXPECT_FLOAT_EQ (geometry.capRadius, 20.0f);
    EXPECT_FLOAT_EQ (geometry.hubRadius, 5.0f); // 4.4, raised to 5
    EXPECT_FLOAT_EQ (geometry.dotRadius, 2.6f);
    EXPECT_FLOAT_EQ (geometry.dotDistance, 9.2f);
}

TEST (CyberpunkKnobGeometry, LargeAndDegenerateBoxes)
{
    const auto large = CyberpunkLookAndFeel::getKnobGeometry (0, 0, 200, 200);
    EXPECT_FLOAT_EQ (large.ringWidth, 16.0f); // 21.56, capped
    EXPECT_FLOAT_EQ (large.capRadius, 82.0f);
    EXPECT_FLOAT_EQ (large.hubRadius, 13.0f); // 18.04, capped

    const auto empty = CyberpunkLookAndFeel::getKnobGeometry (0, 0, 3, 3);
    EXPECT_FLOAT_EQ (empty.size, 0.0f);
    // Half the size less the minimum ring width of 8 would be negative here; 0 is expected
    // instead.
    EXPECT_FLOAT_EQ (empty.capRadius, 0.0f); // not negative
    EXPECT_FLOAT_EQ (empty.dotRadius, 2.2f);
}

TEST (CyberpunkKnobTicks, LitCountRoundsHalvesUp)
{
    // Lit ticks are 50 x position, rounded half up: 0.25 gives 12.5, then 13; 0.75 gives 37.5,
    // then 38; 0.009 gives 0.45, then 0. Positions outside 0 to 1 clamp to an end, and NaN counts
    // as 0.
    struct Case
    {
        float position;
        int lit;
    };

    // clang-format off
    const Case cases[] = { { 0.0f, 0 }, { 0.009f, 0 }, { 0.25f, 13 }, { 0.5f, 25 }, { 0.75f, 38 },
                           { 1.0f, 50 }, { -0.5f, 0 }, { 1.5f, 50 }, { std::nanf (""), 0 } };
    // clang-format on

    for (const auto& c : cases)
        EXPECT_EQ (CyberpunkLookAndFeel::getLitTickCount (c.position), c.lit) << "position " << c.position;
}

TEST (CyberpunkKnobTicks, TopTicksTurnRed)
{
    const juce::Colour amber { 0xffffb000 };

    // Ticks 0 to 40 keep the accent, 41 to 48 are neither accent nor red, and tick 49 is pure red.
    for (int i = 0; i <= 40; ++i)
        EXPECT_EQ (CyberpunkLookAndFeel::getLitTickColour (amber, i), amber) << "tick " << i;

    for (int i = 41; i < 49; ++i)
    {
        const auto colour = CyberpunkLookAndFeel::getLitTickColour (amber, i);
        EXPECT_NE (colour, amber) << "tick " << i;
        EXPECT_NE (colour, red) << "tick " << i;
    }

    EXPECT_EQ (CyberpunkLookAndFeel::getLitTickColour (amber, 49), red);
}

TEST_F (CyberpunkLookAndFeelTest, KnobLightsTicksUpToItsValue)
{
    for (const auto& [position, lit] : { std::pair { 0.0f, 0 }, std::pair { 0.5f, 25 }, std::pair { 1.0f, 50 } })
    {
        const KnobRender knob (lookAndFeel, slider, position);
        EXPECT_EQ (knob.countLitTicks(), lit) << "position " << position;

        if (lit > 0)
        {
            EXPECT_TRUE (knob.isLit (lit - 1));
            // This slider has no accent set, so its first lit tick should be the default blue.
            EXPECT_LE (colourDistance (knob.closestOnTick (0, blue), blue), 3) << "no accent: blue";
        }
        if (lit < 50)
        {
            const juce::Colour unlit { 0xff3d3f45 };
            // Tick index lit is the first unlit one and should be near the unlit grey.
            EXPECT_LE (colourDistance (knob.closestOnTick (lit, unlit), unlit), 24);
        }
    }
}

TEST_F (CyberpunkLookAndFeelTest, FullyTurnedKnobEndsInRed)
{
    const juce::Colour amber { 0xffffb000 };
    Theme::setAccentColour (slider, amber);
    const KnobRender knob (lookAndFeel, slider, 1.0f);

    EXPECT_LE (colourDistance (knob.closestOnTick (0, amber), amber), 3);
    EXPECT_LE (colourDistance (knob.closestOnTick (40, amber), amber), 3);
    EXPECT_EQ (knob.closestOnTick (49, red), red);

    // Tick 45 should show getLitTickColour's blend, which the second check shows differs from
    // amber by more than 20 in some channel.
    const auto blended = CyberpunkLookAndFeel::getLitTickColour (amber, 45);
    EXPECT_LE (colourDistance (knob.closestOnTick (45, blended), blended), 3);
    EXPECT_GT (colourDistance (knob.closestOnTick (45, amber), amber), 20);
}

TEST_F (CyberpunkLookAndFeelTest, EndStyleNeedsTheMarkerAndTheLastPosition)
{
    Theme::setAccentColour (slider, blue);

    // The upper blade of the radiation symbol sits where the plain hub is dark.
    const auto hubIsYellow = [] (const KnobRender& knob) {
        // 8.5 px straight above the centre, since image y grows downward.
        const auto c = knob.pixelAt (0.5f, -8.5f);
        return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 120;
    };
    const auto firstTickIs = [] (const KnobRender& knob, juce::Colour colour) { return colourDistance (knob.closestOnTick (0, colour), colour) <= 3; };

    {
        const KnobRender knob (lookAndFeel, slider, 1.0f);
        EXPECT_TRUE (firstTickIs (knob, blue));
        EXPECT_FALSE (hubIsYellow (knob));
    }

    // With atMaxProperty set, the end style starts at 0.999; 0.998 still draws the plain knob.
    slider.getProperties().set (CyberpunkLookAndFeel::atMaxProperty, true);
    EXPECT_FALSE (CyberpunkLookAndFeel::isAtEnd (slider, 0.998f));
    EXPECT_TRUE (CyberpunkLookAndFeel::isAtEnd (slider, 0.999f));

    {
        const KnobRender knob (lookAndFeel, slider, 0.998f);
        EXPECT_TRUE (firstTickIs (knob, blue));
        EXPECT_FALSE (hubIsYellow (knob));
    }
    for (const auto position : { 0.999f, 1.0f })
    {
        const KnobRender knob (lookAndFeel, slider, position);
        EXPECT_TRUE (firstTickIs (knob, yellow)) << position;
        EXPECT_EQ (knob.closestOnTick (49, red), red) << position;
        EXPECT_TRUE (hubIsYellow (knob)) << position;
        // The blades leave gaps: straight down lies between two of them.
        EXPECT_LT (knob.pixelAt (0.5f, 8.5f).getRed(), 120) << position;
    }
}

TEST_F (CyberpunkLookAndFeelTest, SmallKnobCapHubAndPointer)
{
    // 100 x 60 box: cap radius 20, hub radius 5, pointer dot of radius 2.6 at 9.2 px. At p = 0.5
    // the pointer points straight up.
    auto image = makeImage (100, 60);
    {
        juce::Graphics g (image);
        lookAndFeel.drawRotarySlider (g, 0, 0, 100, 60, 0.5f, startAngle, endAngle, slider);
    }

    // The centre of the 100 x 60 box is (50, 30). The dot 9.2 px above it falls in pixel row 20;
    // (53, 14) lies 16 px up, inside the cap; (50, 27) lies 3 px up, inside the hub.
    const auto dot = image.getPixelAt (50, 20);
    EXPECT_GT (dot.getRed(), 0x70);
    EXPECT_LT (dot.getRed(), 0xc0);
    EXPECT_GT (image.getPixelAt (53, 14).getRed(), 0xe0); // cap
    EXPECT_LT (image.getPixelAt (50, 27).getRed(), 0x60); // hub

    // Shadow: the outer disc (n = 9) has alpha 0; the next one is black at alpha 6.
    EXPECT_EQ (image.getPixelAt (16, 35).getAlpha(), 0);
    // These pixels lie 34 and 31 px left of the centre, outside the cap and its 8 px ring, where
    // only shadow is drawn.
    EXPECT_NEAR (image.getPixelAt (19, 35).getAlpha(), 6, 2);
}

TEST_F (CyberpunkLookAndFeelTest, DegenerateBoxesDoNotCrash)
{
    auto image = makeImage (10, 10);
    juce::Graphics g (image);
    for (const auto position : { 0.0f, 1.0f })
    {
        // A zero-sized box and a 10 px box are drawn at both ends; the test only requires that
        // nothing crashes.
        lookAndFeel.drawRotarySlider (g, 0, 0, 0, 0, position, startAngle, endAngle, slider);
        lookAndFeel.drawRotarySlider (g, 0, 0, 10, 10, position, startAngle, endAngle, slider);
    }
    SUCCEED();
}

// A slider holds NaN for the instant between a host announcing it and the processor taking it back.
// The knob is then drawn at the start of its sweep, and a position beyond either end (infinity
// included) at that end: the pointer, the ticks and the end style never see anything else.
TEST_F (CyberpunkLookAndFeelTest, NonFiniteOrOutOfRangePositionsDrawAsTheNearestEnd)
{
    // Set so that positions drawn as 1 also go through the end style.
    slider.getProperties().set (CyberpunkLookAndFeel::atMaxProperty, true);

    struct Case
    {
        float position;
        float drawnAs;
    };
    const auto infinity = std::numeric_limits<float>::infinity();
    // NaN, negative infinity and -0.5 draw as 0; infinity and 1.5 draw as 1.
    const Case cases[] = { { std::numeric_limits<float>::quiet_NaN(), 0.0f }, { -infinity, 0.0f }, { -0.5f, 0.0f }, { infinity, 1.0f }, { 1.5f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        EXPECT_EQ (CyberpunkLookAndFeel::getDrawnPosition (c.position), c.drawnAs);
        // The two knobs are compared pixel for pixel, so any difference between the raw position
        // and its clamped value shows up.
        EXPECT_TRUE (imagesEqual (KnobRender (lookAndFeel, slider, c.position).image, KnobRender (lookAndFeel, slider, c.drawnAs).image));
    }
}
