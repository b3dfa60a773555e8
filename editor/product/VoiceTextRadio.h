#pragma once

#include "editor/product/TextSelectorBase.h"

/** One digit of the voice or LFO selector above the voice and LFO pages; the editor sets its
    size. Message thread only. */
class VoiceTextRadio : public TextSelectorBase
{
public:
    VoiceTextRadio();
    ~VoiceTextRadio() override;
};
