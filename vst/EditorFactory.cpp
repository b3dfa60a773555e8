#include "browser/hookup/EditorBrowsersImpl.h"
#include "editor/frame/EditorBrowsers.h"
#include "editor/product/UIEditor.h"
#include "processor/PluginProcess.h"

/** The product's editor for a processor. Both deliverables compile this file in, so the processor
    library, which the editor library builds on, never names the editor itself. */
juce::AudioProcessorEditor* createProductEditor (PluginProcess& process)
{
    return new UIEditor (process, &process.getInstanceLog());
}

namespace
{
/** Installs the makers while the deliverable loads, before the host or the program makes the
    first processor: the editor's, and the browsers' that every editor opens its preset manager
    and partset browser through (the browser library builds on the editor library, which
    therefore cannot name them). */
const bool editorMakerInstalled = [] {
    PluginProcess::setEditorMaker (&createProductEditor);
    EditorBrowsers::setMaker (&createEditorBrowsers);
    return true;
}();
} // namespace
