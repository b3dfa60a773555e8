#pragma once

#include "editor/text/MetroTextLabel.h"

/** A section caption ("VOICE", "DELAY", "FILTER", ...): white text in the big label font.
    Message thread only. */
class PellinBigLabel : public MetroTextLabel
{
public:
    /** The size labelSizeFlags are those of MetroTextLabel. */
    explicit PellinBigLabel (int labelSizeFlags);
    ~PellinBigLabel() override;
};
