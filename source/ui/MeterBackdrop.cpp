/*
 * Copies the parent's own painting beneath the owner into an image of the owner's size, at least 1
 * x 1, with the origin shifted so the pixels line up.
 */
#include "MeterBackdrop.h"

void MeterBackdrop::render (juce::Component& owner, juce::Component& parent)
{
    image = juce::Image (juce::Image::ARGB, std::max (1, owner.getWidth()), std::max (1, owner.getHeight()), true,
                         juce::SoftwareImageType());

    juce::Graphics g (image);
    g.setOrigin (-owner.getPosition());
    parent.paint (g);
}
