/*
 * Only a host that is itself an EditorBase gets a frame; any other host gets null.
 */
#include "browser/manager/PresetBrowserHost.h"

#include "editor/frame/EditorBase.h"

EditorBase* PresetBrowserHost::getEditorFrame() { return dynamic_cast<EditorBase*> (this); }
