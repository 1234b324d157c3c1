#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's one hardware look: the palette and the drawing routines every display shares.
// The drawing routines set the context's colour or fill and leave it as they last set it; they
// never save, restore or clip, but for two that draw under a clip of their own: drawLevelLedIn
// and drawClippedGlassReflection save the context's state, clip, draw and restore it, so they leave
// its colour, fill and clip as they found them. Callers set their own colour afresh after the
// others and clip first where a drawing must stay inside a shape.
namespace Theme
{
namespace Palette
{
inline const juce::Colour background { 0xff121417 };
inline const juce::Colour valueFieldBackground { 0xff0a1620 };
inline const juce::Colour housing { 0xff0a0b0d };
inline const juce::Colour labelGrey { 0xff7d8590 };
inline const juce::Colour amber { 0xffffb000 };
inline const juce::Colour blue { 0xff2fb6ff };
inline const juce::Colour red { 0xffff3b30 };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour cyan { 0xff00ffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour pureRed { 0xffff0000 };
inline const juce::Colour lightText { 0xffe9edf2 }; // body text and selected captions

inline const juce::Colour faceTop { 0xff21252b };
inline const juce::Colour faceBottom { 0xff1a1d21 }; // also the background's bottom
inline const juce::Colour scanlineTop { 0xff4a4d52 };
inline const juce::Colour scanlineBottom { 0xff2a2c30 };
inline const juce::Colour unlitLamp { 0xff20232a };
inline const juce::Colour bezelTop { 0xff3c3f45 }; // the meters' bezel gradient
inline const juce::Colour bezelBottom { 0xff15171a };
inline const juce::Colour transparentBlack { 0x00000000 };
} // namespace Palette

inline constexpr const char* accentColourProperty = "accentColour";

// Where hotColour starts blending towards red.
inline constexpr float hotThreshold = 0.82f;
// How far the panel glow of drawShadowedPanel reaches beyond the panel, in pixels.
inline constexpr float glowMargin = 14.0f;

// Level colour map: cyan, green, yellow, orange, red at 0, 0.25, 0.5, 0.75, 1.
juce::Colour levelColour (float level);
// The base colour, turning red over the top 18 % of a range.
juce::Colour hotColour (juce::Colour base, float level);

juce::Colour getAccentColour (const juce::Component& component);
void setAccentColour (juce::Component& component, juce::Colour colour);

// Three-piece dB scale of the level meters: 0..0.38 up to -12 dB, 0.78 at -1 dB, 1 at max.
float dbToMeterPosition (float db, float minDb, float maxDb);

// The panel's bold face at the given height.
juce::Font boldFont (float height);

void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit);
// The whole pixels an LED drawn in area can touch, its glow included.
juce::Rectangle<int> ledRepaintArea (juce::Rectangle<float> area);
// One LED of a meter row: lit as drawLed, or an unlit lamp in a dark housing ring.
void drawMeterLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit);
// LED index of a row of count, coloured by its place on the level scale, drawn in led as
// drawMeterLed under a clip of its ledRepaintArea (so its shapes are rasterised over that alone),
// and only if that area meets the context's clip bounds clip. The context's state is as it was
// afterwards.
void drawLevelLedIn (juce::Graphics& g, juce::Rectangle<int> clip, juce::Rectangle<float> led, int index, int count, bool lit);
// The double bezel of the LED displays over a width x height component; returns the glass window
// inside it (its corner is 5 px), which meterWindow gives without drawing.
juce::Rectangle<float> drawMeterBezel (juce::Graphics& g, float width, float height);
juce::Rectangle<float> meterWindow (float width, float height);
void drawGlassReflection (juce::Graphics& g, juce::Rectangle<float> area);
// The glass reflection clipped to a rounded window; the context's state is as it was afterwards.
void drawClippedGlassReflection (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
void drawPanelFace (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
void drawShadowedPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent, float cornerSize);
// The half-scale glow image of drawShadowedPanel, and where it is drawn (glowMargin around area).
juce::Point<int> glowImageSize (juce::Rectangle<float> area);
juce::Rectangle<float> glowBounds (juce::Rectangle<float> area);
void drawInsetPanel (juce::Graphics& g, juce::Rectangle<float> area);
void drawScanlinePanel (juce::Graphics& g, juce::Rectangle<float> area);
// Alpha of the scan line at context row y, 0.02 to 0.04.
float scanlineAlpha (float y);
} // namespace Theme
