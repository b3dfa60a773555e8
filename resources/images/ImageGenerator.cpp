// Draws the knob filmstrips, the knob shadows and the on/off button faces of the "plugin" package:
//   rsq_images OUTPUT_FOLDER
// A filmstrip is one row of 256 square frames of height H (256 × H pixels wide); frame k shows the
// value k / 255, the pointer turning clockwise from -150 to +150 degrees about 12 o'clock.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
constexpr int frameCount = 256;
constexpr float startAngle = -2.618f; // radians from 12 o'clock, clockwise; the knob's travel is 300 degrees
constexpr float angleRange = 5.236f;

const juce::Colour bodyColour (0xff2e303b);
const juce::Colour rimColour (0xff4a4d5c);
const juce::Colour capColour (0xff363845);
const juce::Colour pointerColour (0xffe8e8ec);

void drawKnob (juce::Graphics& g, juce::Rectangle<float> frame, float value)
{
    const auto size = frame.getWidth();
    const auto centre = frame.getCentre();
    const auto radius = size * 0.42f;
    const auto rimWidth = juce::jmax (1.0f, size * 0.04f);

    g.setColour (bodyColour);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    g.setColour (capColour);
    g.fillEllipse (juce::Rectangle<float> (radius * 1.4f, radius * 1.4f).withCentre (centre));

    g.setColour (rimColour);
    g.drawEllipse (juce::Rectangle<float> (radius * 2.0f - rimWidth, radius * 2.0f - rimWidth).withCentre (centre),
                   rimWidth);

    const auto angle = startAngle + value * angleRange;
    const auto inner = centre.getPointOnCircumference (radius * 0.30f, angle);
    const auto outer = centre.getPointOnCircumference (radius * 0.86f, angle);
    juce::Path pointer;
    pointer.addLineSegment ({ inner, outer }, 0.0f);
    g.setColour (pointerColour);
    g.strokePath (pointer,
                  juce::PathStrokeType (juce::jmax (1.5f, size * 0.07f), juce::PathStrokeType::curved,
                                        juce::PathStrokeType::rounded));
}

juce::Image makeFilmstrip (int frameSize)
{
    juce::Image strip (juce::Image::ARGB, frameSize * frameCount, frameSize, true);
    juce::Graphics g (strip);

    for (int k = 0; k < frameCount; ++k)
    {
        const auto frame = juce::Rectangle<int> (k * frameSize, 0, frameSize, frameSize).toFloat();
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (frame.toNearestInt());
        drawKnob (g, frame, static_cast<float> (k) / static_cast<float> (frameCount - 1));
    }

    return strip;
}

/** A soft round shadow of a circle, drawn into a transparent image. */
juce::Image makeShadow (int width, int height, juce::Point<float> centre, float radius, int blurRadius, float alpha)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    juce::Path circle;
    circle.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), blurRadius, {}).drawForPath (g, circle);
    return image;
}

/** A switch face at twice the 29 by 19 units of the button: a rounded body with a lamp across its
    middle, flat in the lamp so that the state reads at a glance (and in a pixel probe). A pressed
    face sinks by one unit. */
juce::Image makeButtonFace (juce::Colour body, juce::Colour lamp, bool pressed)
{
    constexpr int width = 58;
    constexpr int height = 38;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto shift = pressed ? 2.0f : 0.0f;
    const auto face = juce::Rectangle<float> (1.0f, 1.0f + shift, width - 2.0f, height - 4.0f);

    g.setGradientFill (
        juce::ColourGradient::vertical (body.brighter (0.15f), face.getY(), body.darker (0.25f), face.getBottom()));
    g.fillRoundedRectangle (face, 6.0f);
    g.setColour (body.darker (0.6f));
    g.drawRoundedRectangle (face.reduced (0.5f), 6.0f, 1.0f);

    g.setColour (lamp);
    g.fillRoundedRectangle (face.reduced (12.0f, 11.0f), 3.0f);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: rsq_images OUTPUT_FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // The knob of the editor is 40 units square and sits 6 units right of and 3 units below the
    // top left of its shadow's 73 by 60 area; the shadow image is drawn at twice that resolution.
    const bool ok = writePng (makeFilmstrip (32), folder.getChildFile ("rotary--sm.png")) &&
        writePng (makeFilmstrip (64), folder.getChildFile ("rotary--md.png")) &&
        writePng (makeFilmstrip (128), folder.getChildFile ("rotary--lg.png")) &&
        writePng (makeShadow (146, 120, { 56.0f, 52.0f }, 34.0f, 14, 0.85f),
                  folder.getChildFile ("rotary_shadow2.png")) &&
        writePng (makeShadow (128, 128, { 66.0f, 68.0f }, 44.0f, 16, 0.8f),
                  folder.getChildFile ("rotary_shadow.png")) &&
        writePng (makeButtonFace (juce::Colour (0xff3a3c4a), juce::Colour (0xff20222a), false),
                  folder.getChildFile ("button_off.png")) &&
        writePng (makeButtonFace (juce::Colour (0xff3a3c4a), juce::Colour (0xff1a9dc8), false),
                  folder.getChildFile ("button_on.png")) &&
        writePng (makeButtonFace (juce::Colour (0xff2c2e38), juce::Colour (0xff15607c), true),
                  folder.getChildFile ("button_depressed.png"));

    if (! ok)
    {
        std::cerr << "rsq_images: cannot write the images into " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
