#pragma once

#include "editor/product/TextSelectorBase.h"

/** The text selector of a page or axis selector (XY pad or tracking page, horizontal grid axis); its size is set by the
 * editor. Message thread only. */
class GroupTextRadio : public TextSelectorBase
{
public:
    GroupTextRadio();
    ~GroupTextRadio() override;
};
