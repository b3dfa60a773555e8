// JUCE shows its X11 declarations, with its own connection to the server, only to a file that asks
// for them before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/frame/OpenGLAvailability.h"

#include <juce_opengl/juce_opengl.h>

#include <GL/glx.h>

#include <memory>
#include <vector>

bool openGLCanDrawOnDisplay (const juce::OpenGLPixelFormat& format)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    int firstError = 0, firstEvent = 0;

    if (glXQueryExtension (display, &firstError, &firstEvent) == False)
        return false;

    // The attributes JUCE's context asks for, less the optional ones.
    // clang-format off
    const std::vector<int> attributes {
        GLX_RENDER_TYPE,      GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER,     True,
        GLX_RED_SIZE,         format.redBits,
        GLX_GREEN_SIZE,       format.greenBits,
        GLX_BLUE_SIZE,        format.blueBits,
        GLX_ALPHA_SIZE,       format.alphaBits,
        GLX_DEPTH_SIZE,       format.depthBufferBits,
        GLX_STENCIL_SIZE,     format.stencilBufferBits,
        GLX_ACCUM_RED_SIZE,   format.accumulationBufferRedBits,
        GLX_ACCUM_GREEN_SIZE, format.accumulationBufferGreenBits,
        GLX_ACCUM_BLUE_SIZE,  format.accumulationBufferBlueBits,
        GLX_ACCUM_ALPHA_SIZE, format.accumulationBufferAlphaBits,
        None
    };
    // clang-format on

    int count = 0;
    const std::unique_ptr<GLXFBConfig, decltype (&XFree)> configs {
        glXChooseFBConfig (display, DefaultScreen (display), attributes.data(), &count), &XFree
    };
    return configs != nullptr && count > 0;
}
