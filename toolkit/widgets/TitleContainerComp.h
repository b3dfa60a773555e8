#pragma once

#include "toolkit/widgets/TitleComp.h"

/** A title bar above one content component. Shorter than its title, it shows only the title and
    detaches the content until it is tall enough again. [message thread] */
class TitleContainerComp : public juce::Component
{
public:
    explicit TitleContainerComp (std::unique_ptr<juce::Component> content);
    ~TitleContainerComp() override;

    TitleComp& getTitle() noexcept { return *title; }
    juce::Component* getContent() noexcept { return content.get(); }

    void setTitleHeight (int height);
    int getTitleHeight() const noexcept { return titleHeight; }

    void resized() override;

private:
    std::unique_ptr<TitleComp> title;
    std::unique_ptr<juce::Component> content;
    int titleHeight = 30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleContainerComp)
};
