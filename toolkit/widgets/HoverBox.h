#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A small modal pop-up that frames one content component with a one-unit border and a soft
    shadow above a parent component. It takes the keyboard focus while open and gives it back
    when it goes. JUCE's modal component manager owns and deletes it once closed.
    [message thread] */
class HoverBox : public juce::Component, private juce::ComponentListener
{
public:
    /** Shows the content framed at the area's position and returns a weak pointer to the box;
        null, with the content deleted, when there is no parent or no content. */
    static juce::Component::SafePointer<HoverBox> show (std::unique_ptr<juce::Component> content,
                                                        juce::Component* parent, juce::Rectangle<int> area,
                                                        bool closesOnOutsideClick);

    /** Ends the modal state; the modal component manager deletes the box afterwards. */
    static void close (HoverBox* box);

    /** The box bounds for content placed at the rectangle. */
    static juce::Rectangle<int> frameBounds (juce::Rectangle<int> content);

    /** Box bounds for content of the given size next to an anchor: above it when there is room,
        else below it, else at the top; kept two units from the parent's right edge. */
    static juce::Rectangle<int> placeAbove (const juce::Component& parent, juce::Rectangle<int> anchor,
                                            int contentWidth, int contentHeight);

    HoverBox (std::unique_ptr<juce::Component> content, juce::Component* parent, juce::Rectangle<int> area,
              bool closesOnOutsideClick);
    ~HoverBox() override;

    juce::Component* getContent() const noexcept { return content.get(); }

    const bool closesOnOutsideClick;

    void paint (juce::Graphics& g) override;
    void childBoundsChanged (juce::Component* child) override;
    void inputAttemptWhenModal() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void dismiss();

    // JUCE's modal manager stops owning a modal box once the box's parent is being deleted,
    // expecting the parent to delete it; a parent never deletes its children, so the box goes
    // with its parent instead.
    void componentBeingDeleted (juce::Component& component) override;

    std::unique_ptr<juce::Component> content;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (0xc0000000), 14, { 0, 0 }) };
    juce::Component::SafePointer<juce::Component> previousFocus;
    juce::Component::SafePointer<juce::Component> parentWatched;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverBox)
};
