#pragma once

#include "editor/text/MetroTextLabel.h"

/** The caption above a control ("MODE", "TYPE", "SYNC", ...): light grey semibold text, centred
    in bounds the editor gives. Message thread only. */
class PellinParamLabel : public MetroTextLabel
{
public:
    PellinParamLabel();
    ~PellinParamLabel() override;
};
