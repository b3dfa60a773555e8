#pragma once

namespace juce
{
class OpenGLPixelFormat;
}

/** Whether an OpenGL context of the given pixel format can be made on JUCE's display: the X server
    speaks GLX and offers a frame buffer configuration of that format, the one JUCE's context asks
    for when its optional wishes (multisampling) go unmet. JUCE's context on Linux takes itself for
    made whatever the server offers, and its render thread then reads a configuration that was never
    found, which ends the process. False while JUCE has no display. [message thread] */
bool openGLCanDrawOnDisplay (const juce::OpenGLPixelFormat& format);
