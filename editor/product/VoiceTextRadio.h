#pragma once

#include "editor/product/TextSelectorBase.h"

/** The text selector of a voice or LFO selector (the digits above the voice and LFO pages); its size is set by the
 * editor. Message thread only. */
class VoiceTextRadio : public TextSelectorBase
{
public:
    VoiceTextRadio();
    ~VoiceTextRadio() override;
};
