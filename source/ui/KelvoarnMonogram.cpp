/*
 * Shows a bitmap badge scaled to fit inside the component and reports presses through an optional
 * callback. The default constructor takes its image from embedded data through the image cache and
 * hands it to the image constructor, and paint places it with getImageArea.
 */
#include "KelvoarnMonogram.h"

#include <VorlakAssets.h>

KelvoarnMonogram::KelvoarnMonogram()
    : KelvoarnMonogram (juce::ImageCache::getFromMemory (VorlakAssets::kelvoarn_monogram_png,
                                                         VorlakAssets::kelvoarn_monogram_pngSize))
{
}

KelvoarnMonogram::KelvoarnMonogram (const juce::Image& image)
    : monogramImage (image)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void KelvoarnMonogram::mouseDown (const juce::MouseEvent&)
{
    // An empty callback is skipped, so a press before onClick is set does nothing.
    if (onClick)
        onClick();
}

juce::Rectangle<int> KelvoarnMonogram::getImageArea (int width, int height, int imageWidth, int imageHeight) noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const auto iw = static_cast<float> (imageWidth);
    const auto ih = static_cast<float> (imageHeight);

    // The smaller ratio makes the image fit both ways: a 100 x 40 image in a 50 x 50 badge scales
    // by 0.5 to 50 x 20, placed at (0, 15).
    const auto scale = std::min (h / ih, w / iw);
    const auto dw = static_cast<int> (iw * scale);
    const auto dh = static_cast<int> (ih * scale);
    const auto x = static_cast<int> (w * 0.5f - static_cast<float> (dw) * 0.5f);
    const auto y = static_cast<int> (h * 0.5f - static_cast<float> (dh) * 0.5f);
    return { x, y, dw, dh };
}

void KelvoarnMonogram::paint (juce::Graphics& g)
{
    if (! monogramImage.isValid())
        return;

    const auto area = getImageArea (getWidth(), getHeight(), monogramImage.getWidth(), monogramImage.getHeight());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (monogramImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                 0, 0, monogramImage.getWidth(), monogramImage.getHeight());
}
