#pragma once

#include "toolkit/widgets/AbstractRotary.h"

namespace theme
{
/** The house slider: a thin horizontal track with a round knob, dragged to the pointed value,
    and a numeric field on the right. */
class FlatSlider : public AbstractRotary
{
public:
    /** A text width of -1 gives the usual 58. */
    explicit FlatSlider (LexicalConverter<double>* converter, int textWidth = -1);

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    /** The Tab focus highlight is shown: focused by the Tab key, enabled and focused. */
    bool isHighlighted() const;

protected:
    void paintForeground (juce::Graphics& g) override;

private:
    int textWidth;
    bool focusByTab = false;
};
} // namespace theme
