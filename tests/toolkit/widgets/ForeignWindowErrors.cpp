// Kept apart from the JUCE headers: Xlib's macros (KeyPress, Window, ...) clash with JUCE's names.
#include <X11/Xlib.h>

namespace widgettest
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void tolerateForeignWindowErrors()
{
    static const auto previous = XSetErrorHandler (ignoreXError);
    (void) previous;
}
} // namespace widgettest
