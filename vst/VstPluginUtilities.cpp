// The wrapper's shared helpers (host type, wrapper type, manufacturer-specific opcodes).
#include <juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp>
