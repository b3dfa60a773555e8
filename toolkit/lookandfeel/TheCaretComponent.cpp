#include "toolkit/lookandfeel/TheCaretComponent.h"

TheCaretComponent::TheCaretComponent (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner) {}

void TheCaretComponent::setCaretPosition (const juce::Rectangle<int>& characterArea)
{
    // The base restarts the blink timer and updates the visibility; only its width is replaced.
    juce::CaretComponent::setCaretPosition (characterArea);
    setBounds (characterArea.getX() - 1, characterArea.getY(), 1, characterArea.getHeight());
}
