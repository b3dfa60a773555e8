#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brel
{
/** The library's one text entry field: indented, transparent, in the packaged regular font. The
    look-and-feel draws its background and outline, so it stays non-opaque whatever colour it gets. */
class StyledTextEditor : public juce::TextEditor
{
public:
    StyledTextEditor();

    /** A new editor owned by the caller. */
    static StyledTextEditor* create();

    void colourChanged() override;
};
} // namespace brel
