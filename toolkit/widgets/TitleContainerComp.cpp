/*
 * Puts a title bar of fixed height above one owned content component. When the bounds are shorter
 * than the title, the content is removed as a child; the next tall-enough resize adds it back.
 * Example: height 100 with title 30 puts the content at y 30, 70 high.
 */
#include "toolkit/widgets/TitleContainerComp.h"

TitleContainerComp::TitleContainerComp (std::unique_ptr<juce::Component> c)
    : title (std::make_unique<TitleComp>()), content (std::move (c))
{
    addAndMakeVisible (*title);

    if (content != nullptr)
        addAndMakeVisible (*content);
}

TitleContainerComp::~TitleContainerComp() = default;

void TitleContainerComp::setTitleHeight (int height)
{
    if (height == titleHeight)
        return;

    titleHeight = height;
    // Calls resized directly so the new height takes effect at once.
    resized();
}

void TitleContainerComp::resized()
{
    const auto b = getLocalBounds();

    if (b.getHeight() < titleHeight)
    {
        if (content != nullptr)
            removeChildComponent (content.get());

        title->setBounds (0, 0, b.getWidth(), titleHeight);
        return;
    }

    title->setBounds (b.getX(), b.getY(), b.getWidth(), titleHeight);

    if (content != nullptr)
    {
        // Re-adds a content that an earlier short layout detached.
        addAndMakeVisible (*content);
        content->setBounds (b.getX(), b.getY() + titleHeight, b.getWidth(), b.getHeight() - titleHeight);
    }
}
