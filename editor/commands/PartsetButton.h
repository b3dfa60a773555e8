#pragma once

#include "editor/commands/CommandButtonBase.h"
#include "editor/commands/CommandDrawables.h"

#include <memory>

/**
    The common part of a partset panel's open and save buttons: the partset kind they act on
    (the id under which the panel's partset definition is registered with the processor) and
    their three shared pictures. They show no focus highlight. Buffered to an image.
*/
class PartsetButton : public CommandButtonBase
{
public:
    PartsetButton();
    ~PartsetButton() override;

    /** Sends the button's command with the partset kind as its argument. */
    void invoke() override;

    /** Shares the pictures (any may be null), copied or moved in, and repaints. */
    void setDrawables (std::shared_ptr<const juce::Drawable> normalPicture,
                       std::shared_ptr<const juce::Drawable> downPicture,
                       std::shared_ptr<const juce::Drawable> overPicture);

    void setKind (int partsetKind) noexcept { kind = partsetKind; }
    int getKind() const noexcept { return kind; }

    const CommandDrawables& getDrawables() const noexcept { return drawables; }

    /** The command id this button sends. */
    virtual int getCommandId() const noexcept = 0;

    void paint (juce::Graphics& g) override;

private:
    int kind = 0;
    CommandDrawables drawables;
};
