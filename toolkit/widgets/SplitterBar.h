#pragma once

#include "toolkit/widgets/ListenerVector.h"
#include "toolkit/widgets/PointerCapture.h"
#include "toolkit/widgets/SplitLayout.h"

/** The invisible bar between two panes. Dragging it moves its layout's position and tells the
    listeners; the owner then lays the panes out again. The layout must outlive the bar.
    [message thread] */
class SplitterBar : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void splitterDragStarted (SplitterBar*) = 0;

        /** The position derived from the pointer, before the minimum, limit and area apply. */
        virtual void splitterMoved (SplitterBar*, int position) = 0;
        virtual void splitterDragEnded (SplitterBar*) = 0;
    };

    explicit SplitterBar (SplitLayout& layout);

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }
    SplitLayout& getLayout() noexcept { return layout; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    PointerCapture& getPointerCapture() noexcept { return capture; }

private:
    PointerCapture capture;
    SplitLayout& layout;
    int dragStart = 0;
    ListenerVector<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplitterBar)
};
