#pragma once

#include "editor/commands/CommandButtonBase.h"
#include "editor/commands/CommandDrawables.h"

#include <memory>

/** A command button drawn from up to three shared pictures (widget type 3); the header's
    previous and next preset buttons. Buffered to an image. */
class SvgCommandButton : public CommandButtonBase
{
public:
    static constexpr int typeId = 3;

    SvgCommandButton();
    ~SvgCommandButton() override;

    /** The plain maker of the type registry. */
    static std::unique_ptr<Widget> create();

    /** Shares the pictures (any may be null) and repaints. */
    void setDrawables (std::shared_ptr<const juce::Drawable> normalPicture,
                       std::shared_ptr<const juce::Drawable> downPicture,
                       std::shared_ptr<const juce::Drawable> overPicture);

    const CommandDrawables& getDrawables() const noexcept { return drawables; }

    void paint (juce::Graphics& g) override;

private:
    CommandDrawables drawables;
};
