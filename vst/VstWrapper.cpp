// JUCE's VST 2 wrapper, compiled once into the plug-in with the product's identity (see
// CMakeLists.txt). Its VST 2 declarations come from the forwarding headers in vst/sdk.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
