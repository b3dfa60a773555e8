#pragma once

#include "editor/product/TextSelectorBase.h"

/** One word of a page or axis selector (XY pad or tracking page, horizontal grid axis); the
    editor sets its size. Message thread only. */
class GroupTextRadio : public TextSelectorBase
{
public:
    GroupTextRadio();
    ~GroupTextRadio() override;
};
