#include "PlimoArtwork.h"

#include <BinaryData.h>

namespace
{
juce::Typeface::Ptr typefaceFrom (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

juce::Font fontFrom (const juce::Typeface::Ptr& face, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (14.0f, juce::Font::plain).withTypeface (face).withHeight (height));
#else
    // A font made from a null typeface would dereference it; fall back to a plain font instead.
    if (face == nullptr)
        return juce::Font (height);
    return juce::Font (face).withHeight (height);
#endif
}
} // namespace

juce::Typeface::Ptr PlimoFonts::montserrat()
{
    static const juce::Typeface::Ptr face = typefaceFrom (BinaryData::MontserratRegular_ttf,
                                                          BinaryData::MontserratRegular_ttfSize);
    return face;
}

juce::Typeface::Ptr PlimoFonts::montserratBold()
{
    static const juce::Typeface::Ptr face = typefaceFrom (BinaryData::MontserratBold_ttf,
                                                          BinaryData::MontserratBold_ttfSize);
    return face;
}

juce::Typeface::Ptr PlimoFonts::jetbrains()
{
    static const juce::Typeface::Ptr face = typefaceFrom (BinaryData::JetBrainsMonoRegular_ttf,
                                                          BinaryData::JetBrainsMonoRegular_ttfSize);
    return face;
}

juce::Font PlimoFonts::display (float height) { return fontFrom (montserrat(), height); }

juce::Font PlimoFonts::displayBold (float height) { return fontFrom (montserratBold(), height); }

juce::Font PlimoFonts::mono (float height) { return fontFrom (jetbrains(), height + 1.5f); }

float PlimoFonts::trackedCharWidth (const juce::Font& font, const juce::String& character)
{
    juce::GlyphArrangement alone;
    alone.addLineOfText (font, character, 0.0f, 0.0f);
    return alone.getBoundingBox (0, -1, true).getWidth();
}

void PlimoFonts::drawTracked (juce::Graphics& g, const juce::String& text, juce::Font font,
                              float x, float baselineY, float tracking)
{
    // Each character is laid out on its own, so no kerning ever changes the engraved spacing.
    juce::GlyphArrangement run;
    float pen = x;

    for (int i = 0; i < text.length(); ++i)
    {
        const auto character = text.substring (i, i + 1);
        run.addCurtailedLineOfText (font, character, pen, baselineY, 1.0e10f, false);
        pen += trackedCharWidth (font, character) + tracking;
    }

    run.draw (g, juce::AffineTransform());
}

void PlimoFonts::drawTrackedCentred (juce::Graphics& g, const juce::String& text, juce::Font font,
                                     float centreX, float baselineY, float tracking, juce::Colour colour)
{
    g.setColour (colour);

    float total = 0.0f;
    for (int i = 0; i < text.length(); ++i)
        total += trackedCharWidth (font, text.substring (i, i + 1)) + tracking;

    // The tracking after the last character is not part of the visible run.
    const float startX = total > 0.0f ? centreX - (total - tracking) * 0.5f : centreX;
    drawTracked (g, text, font, startX, baselineY, tracking);
}
