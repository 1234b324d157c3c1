#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The about card laid over the whole editor: title, version, tagline, product and maker texts,
// a picture, the maker's web link and a tilted calibration seal. A press on the link opens the
// maker's page; any other press calls onClose. Visibility belongs to the owner.
class AboutOverlay final : public juce::Component
{
public:
    // Decodes the embedded picture through the image cache.
    AboutOverlay();
    // Uses the given picture instead; a null image leaves the picture out.
    explicit AboutOverlay (const juce::Image& picture);
    ~AboutOverlay() override = default;

    std::function<void()> onClose;

    // Opens a link; launches the default browser unless replaced.
    std::function<void (const juce::URL&)> openLink;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The link's hit rectangle as the last paint drew it; empty before the first paint.
    juce::Rectangle<float> getLinkArea() const noexcept { return linkArea; }
    const juce::Image& getImage() const noexcept { return aboutImage; }

    static juce::URL getMakerUrl();

    // The card's geometry for an overlay of the given bounds, in drawing order.
    struct Layout
    {
        juce::Rectangle<float> card;
        juce::Rectangle<float> content; // the card's inner area; the text flow runs across its width
        juce::Rectangle<float> linkArea;
        juce::Point<float> sealCentre;
        float sealRadius = 0.0f;
        juce::Rectangle<float> picture;  // empty when there is no picture
        juce::Rectangle<float> titleRow; // without the version box
        juce::Rectangle<float> versionBox;
        juce::Rectangle<float> tagline;
        float separatorY = 0.0f;
        float textTop = 0.0f; // where the first paragraph starts
    };

    // pictureAspect is the picture's width / height; 0 when there is no picture.
    static Layout computeLayout (juce::Rectangle<float> bounds, float pictureAspect) noexcept;

    // The seal's three words for a seal of radius r, before its tilt: each word's box and the
    // glyphs drawn in it, relative to the box's top left.
    struct SealWord
    {
        juce::String text;
        juce::Rectangle<int> box;
        juce::GlyphArrangement glyphs;
    };

    static std::vector<SealWord> layoutSealWords (juce::Point<float> centre, float r);

private:
    static float drawParagraph (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                const juce::Font& font, juce::Colour colour, float lineSpacing);
    static void drawSeal (juce::Graphics& g, juce::Point<float> centre, float r);

    juce::Image aboutImage;
    juce::Rectangle<float> linkArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
