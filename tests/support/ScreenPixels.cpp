#include "ScreenPixels.h"

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace zuvoktest
{
juce::Image screenPixels (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};

    // What lies off the screen is left out: X refuses to read it, and Xlib ends the program then.
    area = area.getIntersection ({ DisplayWidth (display, DefaultScreen (display)), DisplayHeight (display, DefaultScreen (display)) });
    juce::Image image;
    if (! area.isEmpty())
        if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                       (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (grabbed, x, y);
                    image.setPixelAt (x, y, juce::Colour ((juce::uint8) (p >> 16), (juce::uint8) (p >> 8), (juce::uint8) p));
                }
            XDestroyImage (grabbed);
        }
    XCloseDisplay (display);
    return image;
}

int pixelsThatDiffer (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return std::max (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++count;
        }
    return count;
}

juce::String savedForLooking (std::initializer_list<std::pair<const char*, juce::Image>> screens)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zuvok-screens", {});
    folder.createDirectory();
    for (const auto& [name, image] : screens)
    {
        juce::PNGImageFormat png;
        juce::FileOutputStream out (folder.getChildFile (juce::String (name) + ".png"));
        png.writeImageToStream (image, out);
    }
    return folder.getFullPathName();
}
} // namespace zuvoktest
