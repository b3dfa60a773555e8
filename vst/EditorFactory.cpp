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
/** Installs the maker while the deliverable loads, before the host or the program makes the
    first processor. */
const bool editorMakerInstalled = [] {
    PluginProcess::setEditorMaker (&createProductEditor);
    return true;
}();
} // namespace
