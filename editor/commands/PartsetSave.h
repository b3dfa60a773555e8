#pragma once

#include "editor/commands/PartsetButton.h"

#include <memory>

/** Saves the panel's parameters as a partset of its kind (widget type 12). */
class PartsetSave : public PartsetButton
{
public:
    static constexpr int typeId = 12;
    static constexpr int commandId = 1024;

    PartsetSave();
    ~PartsetSave() override;

    /** The plain maker of the type registry. */
    static std::unique_ptr<Widget> create();

    int getCommandId() const noexcept override { return commandId; }
};
