#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The maker's monogram badge at the top of the meter column. A press calls onClick.
class KelvoarnMonogram final : public juce::Component
{
public:
    // Decodes the embedded monogram through the image cache.
    KelvoarnMonogram();
    // Uses the given image instead; a null image draws nothing.
    explicit KelvoarnMonogram (const juce::Image& image);
    ~KelvoarnMonogram() override = default;

    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    const juce::Image& getImage() const noexcept { return monogramImage; }

    // Where an image of imageWidth x imageHeight goes in a width x height badge: scaled to fit,
    // aspect kept, centred, in whole pixels.
    static juce::Rectangle<int> getImageArea (int width, int height, int imageWidth, int imageHeight) noexcept;

private:
    juce::Image monogramImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvoarnMonogram)
};
