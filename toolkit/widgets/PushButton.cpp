/*
 * Forwards the base button's press, click and release hooks to the listeners, passing this button.
 */
#include "toolkit/widgets/PushButton.h"

namespace brel
{
void PushButton::pressed() { listeners.call (&Listener::pushButtonPressed, this); }

void PushButton::clicked() { listeners.call (&Listener::pushButtonClicked, this); }

void PushButton::released() { listeners.call (&Listener::pushButtonReleased, this); }
} // namespace brel
