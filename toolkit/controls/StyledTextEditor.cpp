#include "toolkit/controls/StyledTextEditor.h"

#include "toolkit/theme/Theme.h"

namespace brel
{
StyledTextEditor::StyledTextEditor() : juce::TextEditor ({}, 0)
{
    setIndents (5, 2);
    setOpaque (false);
    setFont (theme::regularFont());
}

StyledTextEditor* StyledTextEditor::create() { return new StyledTextEditor(); }

// The base would turn the editor opaque for an opaque background colour; the look-and-feel paints
// rounded corners, so the parent must show through them.
void StyledTextEditor::colourChanged() { repaint(); }
} // namespace brel
