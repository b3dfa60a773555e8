/*
 * Constructor and destructor are defaulted; all behaviour comes from TextSelectorBase.
 */
#include "editor/product/VoiceTextRadio.h"

VoiceTextRadio::VoiceTextRadio() = default;
VoiceTextRadio::~VoiceTextRadio() = default;
