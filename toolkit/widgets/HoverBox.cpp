/*
 * Frames one content component at (1, 1) in a box kept two units larger, and the box follows the
 * content's size. JUCE's modal manager owns the box and deletes it once dismiss ends the modal
 * state; if the parent is deleted first, the box deletes itself. The destructor returns the focus
 * to whatever had it before, if that component still exists.
 */
#include "toolkit/widgets/HoverBox.h"

juce::Component::SafePointer<HoverBox> HoverBox::show (std::unique_ptr<juce::Component> content,
                                                       juce::Component* parent, juce::Rectangle<int> area,
                                                       bool closesOnOutsideClick)
{
    // Without a parent the box would be an invisible modal component that blocks every window.
    if (parent == nullptr || content == nullptr)
        return nullptr;

    return new HoverBox (std::move (content), parent, area, closesOnOutsideClick);
}

void HoverBox::close (HoverBox* box)
{
    if (box != nullptr)
        box->dismiss();
}

juce::Rectangle<int> HoverBox::frameBounds (juce::Rectangle<int> r)
{
    // Grows the rectangle by one on each side: (10, 10, 50, 20) becomes (9, 9, 52, 22).
    return { r.getX() - 1, r.getY() - 1, juce::jmax (0, r.getWidth() + 2), juce::jmax (0, r.getHeight() + 2) };
}

juce::Rectangle<int> HoverBox::placeAbove (const juce::Component& parent, juce::Rectangle<int> anchor, int contentWidth,
                                           int contentHeight)
{
    const auto w = contentWidth + 2;
    const auto h = contentHeight + 2;

    // Tries above the anchor first; if that leaves the parent's top, places it below; if that
    // passes the bottom too, puts it at the top edge.
    auto y = anchor.getY() - h;

    if (y < 0)
    {
        y = anchor.getBottom();

        if (y + h > parent.getHeight())
            y = 0;
    }

    // Centred on the anchor but at least 2 from the left: an anchor at x 0 and width 20, with
    // content 30 wide, gives w 32 and x = max(2, 10 - 16) = 2.
    auto x = juce::jmax (2, anchor.getX() + anchor.getWidth() / 2 - w / 2);

    // When the box comes too close to the right edge, it is moved so that it ends 2 units short of
    // it.
    if (x + w + 1 >= parent.getWidth())
        x = parent.getWidth() - 2 - w;

    return { x, y, w, h };
}

HoverBox::HoverBox (std::unique_ptr<juce::Component> c, juce::Component* parent, juce::Rectangle<int> area, bool closes)
    : closesOnOutsideClick (closes),
      content (std::move (c)),
      previousFocus (juce::Component::getCurrentlyFocusedComponent())
{
    jassert (content != nullptr);
    content->setTopLeftPosition (1, 1);
    addAndMakeVisible (*content);

    if (parent != nullptr)
    {
        parent->addChildComponent (this);
        parent->addComponentListener (this);
        parentWatched = parent;
    }

    toFront (true);
    setAlwaysOnTop (true);

    setBounds (area);
    setSize (content->getWidth() + 2, content->getHeight() + 2);

    setVisible (true);
    setOpaque (true);
    shadower.setOwner (this);
    // Takes the focus, has no callback, and is deleted by the modal manager once dismissed.
    enterModalState (true, nullptr, true);
}

HoverBox::~HoverBox()
{
    if (auto* parent = parentWatched.getComponent())
        parent->removeComponentListener (this);

    if (auto* focus = previousFocus.getComponent())
        focus->grabKeyboardFocus();
}

void HoverBox::dismiss()
{
    exitModalState (0);
    setVisible (false);
}

void HoverBox::componentBeingDeleted (juce::Component& component)
{
    if (&component != parentWatched.getComponent())
        return;

    component.removeComponentListener (this);
    parentWatched = nullptr;
    // No member may be touched after this.
    delete this;
}

void HoverBox::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff101010)); }

void HoverBox::childBoundsChanged (juce::Component* child)
{
    if (child == content.get())
        setSize (content->getWidth() + 2, content->getHeight() + 2);
}

void HoverBox::inputAttemptWhenModal()
{
    if (closesOnOutsideClick)
        dismiss();
}

bool HoverBox::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }

    // A box that stays open on outside clicks keeps every key to itself.
    return ! closesOnOutsideClick;
}
