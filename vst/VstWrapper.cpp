// JUCE's VST 2 wrapper, compiled once into the plug-in with the product's identity (see
// CMakeLists.txt). Its VST 2 declarations come from the forwarding headers in vst/sdk.
//
// The wrapper's two entry points are renamed as it is compiled, and the plug-in's own entry
// points below hand the host the same effect with one call of its own in front: closing the
// editor. JUCE's close, with any modal window open in the process (this instance's or another's),
// only ends that window's modal state and leaves the editor to a later message. A host that drives
// the editor from a thread of its own stops dispatching messages once the editor is closed, so the
// editor, and with it JUCE's host-driven message loop, would stay, and the host's effClose would
// then wait for ever for the message thread. Here the editor goes at once, taking the windows it
// opened with it; another instance's windows stay open and modal.
#define VSTPluginMain juceVstPluginMain
#define main_plugin juceVstMainPlugin
// JUCE gives its legacy entry point its exported name with an assembler label; the plug-in's own
// carries that name instead. Nothing else in the wrapper's source spells this keyword.
#define asm(label)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef asm
#undef main_plugin
#undef VSTPluginMain

namespace
{
/** Reads a private member of JUCE's wrapper: an explicit instantiation may name it, and the
    friend function it defines hands out the member pointer. */
template <typename Tag, typename Tag::Type member>
struct PrivateMember
{
    friend typename Tag::Type memberPointer (Tag) { return member; }
};

struct EditorComponentOf
{
    using Type = std::unique_ptr<JuceVSTWrapper::EditorCompWrapper> JuceVSTWrapper::*;
    friend Type memberPointer (EditorComponentOf);
};

template struct PrivateMember<EditorComponentOf, &JuceVSTWrapper::editorComp>;

Vst2::AEffectDispatcherProc juceDispatcher = nullptr;

/** Deletes the editor now, as JUCE's wrapper does when no window is modal: the editor closes the
    windows it opened as it goes. */
pointer_sized_int closeEditor (JuceVSTWrapper& wrapper)
{
    // The host's calling thread is the plug-in's message thread while it drives the editor, as
    // effEditIdle makes it.
    SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
    auto& editorComponent = wrapper.*memberPointer (EditorComponentOf {});

    if (editorComponent == nullptr)
        return 0;

    MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    editorComponent->detachHostWindow();

    if (auto* editor = editorComponent->getEditorComp())
        editor->processor.editorBeingDeleted (editor);

    editorComponent = nullptr;
    return 0;
}

Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, int opCode, int index, Vst2::VstIntPtr value, void* const ptr,
                          float opt)
{
    if (opCode == Vst2::effEditClose && effect != nullptr && effect->object != nullptr)
        return closeEditor (*static_cast<JuceVSTWrapper*> (effect->object));

    return juceDispatcher (effect, opCode, index, value, ptr, opt);
}

Vst2::AEffect* withProductDispatcher (Vst2::AEffect* effect)
{
    if (effect != nullptr)
    {
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = &dispatch;
    }

    return effect;
}
} // namespace

JUCE_EXPORTED_FUNCTION Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster);
JUCE_EXPORTED_FUNCTION Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback audioMaster)
{
    return withProductDispatcher (juceVstPluginMain (audioMaster));
}

JUCE_EXPORTED_FUNCTION Vst2::AEffect* productMainEntry (Vst2::audioMasterCallback audioMaster) __asm__("main");
JUCE_EXPORTED_FUNCTION Vst2::AEffect* productMainEntry (Vst2::audioMasterCallback audioMaster)
{
    return VSTPluginMain (audioMaster);
}
