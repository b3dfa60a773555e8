/*
 * Only the defaulted constructor and destructor; all behaviour comes from TextSelectorBase.
 */
#include "editor/product/GroupTextRadio.h"

GroupTextRadio::GroupTextRadio() = default;
GroupTextRadio::~GroupTextRadio() = default;
