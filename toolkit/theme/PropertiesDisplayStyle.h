#pragma once

#include "toolkit/properties/PropertiesDisplay.h"

#include <memory>

/** The house style of properties displays; it must outlive the display that uses it.
    Label flag bits of the property editors: 1 draws the label, 2 indents it 8 more units, 4 bold
    in the text colour, 8 right-aligned, 16 small and grey (when 4 is clear). */
std::unique_ptr<PropertiesDisplay::Style> createPropertiesDisplayStyle();
