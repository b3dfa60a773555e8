#pragma once

#include "editor/commands/PartsetButton.h"

#include <memory>

/** Opens the partset browser for the panel's partset kind (widget type 11). */
class PartsetOpen : public PartsetButton
{
public:
    static constexpr int typeId = 11;
    static constexpr int commandId = 1023;

    PartsetOpen();
    ~PartsetOpen() override;

    /** The plain maker of the type registry. */
    static std::unique_ptr<Widget> create();

    int getCommandId() const noexcept override { return commandId; }
};
