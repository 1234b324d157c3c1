#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The still part of a meter (bezel, scale, labels), rendered once per size and state into an
// image together with the editor's background beneath it, so that a tick repaints only what
// moves and the meter can be opaque. Without a parent there is nothing beneath to copy: the still
// part is then drawn straight into the context, as before.
class MeterBackdrop
{
public:
    // Draws the backdrop at the owner's origin, rendering it first when the owner's bounds or the
    // key (anything else the still part depends on) changed since the last rendering.
    template <typename PaintStill>
    void draw (juce::Graphics& g, juce::Component& owner, int key, PaintStill&& paintStill)
    {
        auto* parent = owner.getParentComponent();

        if (parent == nullptr)
        {
            paintStill (g);
            return;
        }

        if (image.isNull() || owner.getBounds() != renderedBounds || key != renderedKey)
        {
            render (owner, *parent);
            juce::Graphics ig (image);
            paintStill (ig);
            renderedBounds = owner.getBounds();
            renderedKey = key;
        }

        g.drawImageAt (image, 0, 0);
    }

private:
    // The parent's own painting beneath the owner. The editor's background depends only on its
    // size and the power switch, and nothing else lies beneath a meter.
    void render (juce::Component& owner, juce::Component& parent);

    juce::Image image;
    juce::Rectangle<int> renderedBounds;
    int renderedKey = 0;
};
