// JUCE's VST 2 wrapper, compiled once into the plug-in with the product's identity (see
// CMakeLists.txt). Its VST 2 declarations come from the forwarding headers in vst/sdk.
//
// The wrapper's two entry points are renamed as it is compiled, and the plug-in's own entry
// points below hand the host the same effect with a call of its own in front of each host call
// that deletes the editor: effEditClose, effEditOpen (which in JUCE deletes an editor that
// effEditGetRect made, or one still open, before it makes a new one) and effClose. With any modal
// window open in the process, JUCE's deletion ends the topmost one, whichever instance it belongs
// to, and leaves the editor to a later message. A host that drives the editor from a thread of its
// own stops dispatching messages once the editor is closed, so the editor, and with it JUCE's
// host-driven message loop, would stay, and the host's effClose would then wait for ever for the
// message thread. Here the editor goes at once, taking the windows it opened with it; another
// instance's windows stay open and modal. JUCE's own handling of each call still follows, and
// finds no editor to delete.
#define VSTPluginMain juceVstPluginMain
#define main_plugin juceVstMainPlugin
// JUCE gives its legacy entry point its exported name with an assembler label; the plug-in's own
// carries that name instead. Nothing else in the wrapper's source spells this keyword.
#define asm(label)
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef asm
#undef main_plugin
#undef VSTPluginMain

#include "toolkit/windows/DisplayErrors.h"
#include "toolkit/windows/QueuedWindowEvents.h"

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
    windows it opened as it goes. Called on the thread the host drives the editor from. */
void closeEditor (JuceVSTWrapper& wrapper)
{
    auto& editorComponent = wrapper.*memberPointer (EditorComponentOf {});

    // Checked first: without an editor, taking the host-driven loop would stop and restart JUCE's
    // message thread for nothing.
    if (editorComponent == nullptr)
        return;

    // The host's calling thread is the plug-in's message thread while it drives the editor, as
    // effEditIdle makes it.
    SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;
    MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    editorComponent->detachHostWindow();

    if (auto* editor = editorComponent->getEditorComp())
        editor->processor.editorBeingDeleted (editor);

    editorComponent = nullptr;
}

bool hasEditor (JuceVSTWrapper& wrapper) { return wrapper.*memberPointer (EditorComponentOf {}) != nullptr; }

/** Closes the editor from the thread the host removes the plug-in on. Hosts may remove it from a
    thread of their own (their GUI thread) while another one idles the editors and so is the
    message thread; the editor then goes on that thread, as JUCE's wrapper would otherwise delete it
    there too, under the message manager's lock, once the host's effClose reaches it. */
void closeEditorOnRemoval (JuceVSTWrapper& wrapper)
{
    if (! hasEditor (wrapper))
        return;

    if (MessageManager::getInstance()->isThisTheMessageThread())
    {
        closeEditor (wrapper);
        return;
    }

    MessageManager::getInstance()->callFunctionOnMessageThread (
        [] (void* w) -> void* {
            closeEditor (*static_cast<JuceVSTWrapper*> (w));
            return nullptr;
        },
        &wrapper);
}

/** JUCE's idle pass, and again while X events wait in Xlib's queue: a round trip made in the pass
    (a timer, a repaint) may have read them off the socket, and JUCE's pass hands on only what the
    socket holds. The host's next idle call may be the last for a while: a click waiting there
    would open nothing until the pointer moved. */
Vst2::VstIntPtr idleEditor (Vst2::AEffect* effect, int index, Vst2::VstIntPtr value, void* ptr, float opt)
{
    auto result = juceDispatcher (effect, Vst2::effEditIdle, index, value, ptr, opt);

    // Bounded: events that keep coming wait for the host's next call.
    for (int pass = 0; pass < 8 && QueuedWindowEvents::dispatch(); ++pass)
        result = juceDispatcher (effect, Vst2::effEditIdle, index, value, ptr, opt);

    return result;
}

Vst2::VstIntPtr dispatch (Vst2::AEffect* effect, int opCode, int index, Vst2::VstIntPtr value, void* const ptr,
                          float opt)
{
    if (effect != nullptr && effect->object != nullptr)
    {
        auto& wrapper = *static_cast<JuceVSTWrapper*> (effect->object);

        switch (opCode)
        {
            case Vst2::effEditClose:
                closeEditor (wrapper);
                return 0;

            case Vst2::effEditOpen:
            {
                // JUCE makes its editor anew here; the one effEditGetRect made, or one the host did
                // not close, goes first, with only its own windows.
                closeEditor (wrapper);
                return juceDispatcher (effect, opCode, index, value, ptr, opt);
            }

            case Vst2::effClose:
                closeEditorOnRemoval (wrapper);
                break;

            case Vst2::effEditIdle:
                return idleEditor (effect, index, value, ptr, opt);

            default:
                break;
        }
    }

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
    // JUCE's start opens its display on a message thread of its own, which reads from it at once,
    // and the instance then asks the display for its screens: the display is opened here first,
    // on the host's thread, so that its errors are kept to it before anything can read one. The
    // GUI stays initialised while an instance holds it, and shuts down here when none was made.
    const ScopedJuceInitialiser_GUI juceGui;
    DisplayErrors::openAndKeep();
    return withProductDispatcher (juceVstPluginMain (audioMaster));
}

JUCE_EXPORTED_FUNCTION Vst2::AEffect* productMainEntry (Vst2::audioMasterCallback audioMaster) __asm__("main");
JUCE_EXPORTED_FUNCTION Vst2::AEffect* productMainEntry (Vst2::audioMasterCallback audioMaster)
{
    return VSTPluginMain (audioMaster);
}
