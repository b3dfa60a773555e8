#pragma once

#include "browser/views/PresetView.h"
#include "storage/finder/Presets.h"
#include "storage/library/URLs.h"
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/keyboard/Shortcuts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace viewtest
{
/** A user preset file of folder "[User]/A". */
inline PresetDescriptor userPreset (const juce::String& name, const juce::String& author = {},
                                    juce::int64 time = 1600000000000, const juce::String& file = {})
{
    PresetDescriptor d;
    d.folderUrl = "[User]/A";
    d.url = d.folderUrl + "/" + (file.isNotEmpty() ? file : name) + ".xml";
    d.name = name;
    d.author = author;
    d.kind = PresetDescriptor::userPresetFile;
    d.hasTime = true;
    d.modificationTime = time;
    return d;
}

inline PresetDescriptor factoryPreset (int number, const juce::String& name, const juce::String& author = {})
{
    PresetDescriptor d;
    d.folderUrl = "[Fact]";
    d.url = "[Fact]/" + juce::String (number);
    d.name = name;
    d.author = author;
    d.kind = PresetDescriptor::factoryPreset;
    return d;
}

inline PresetDescriptor bankProgram (const juce::String& tag, int number, const juce::String& name)
{
    PresetDescriptor d;
    d.name = name;
    d.inBank = true;

    if (tag == "[BkCk]")
    {
        d.folderUrl = "[BkCk]";
        d.url = "[BkCk]/" + juce::String (number);
        d.kind = PresetDescriptor::bankChunkProgram;
    }
    else
    {
        d.folderUrl = tag + "/B";
        d.url = tag + "/B/bank." + (tag == "[UsFb]" ? "fxb" : "xml") + "/" + juce::String (number);
        d.kind = tag == "[UsFb]" ? PresetDescriptor::vstBankProgram : PresetDescriptor::userBankProgram;
        d.hasTime = true;
        d.modificationTime = 1500000000000;
    }

    return d;
}

/** Fills the found list and announces it, as the finder does with a batch. */
inline void deliver (presetfinder::Presets& presets, const std::vector<PresetDescriptor>& batch)
{
    presets.append (batch);
    presets.sendChange();
}

/** What the view told its listener, in order: "selected <url>", "menu <url>", "activated <url>",
    "return", "delete". */
class Recorder : public PresetView::Listener
{
public:
    void selected (PresetView*, const PresetDescriptor& p) override
    {
        log.push_back ("selected " + p.url.toStdString());
    }
    void showMenu (PresetView*, const PresetDescriptor& p, const juce::MouseEvent&) override
    {
        log.push_back ("menu " + p.url.toStdString());
    }
    void activated (PresetView*, const PresetDescriptor& p, const juce::MouseEvent&) override
    {
        log.push_back ("activated " + p.url.toStdString());
    }
    void returnKeyPressed (PresetView*) override { log.push_back ("return"); }
    void deleteKeyPressed (PresetView*) override { log.push_back ("delete"); }

    int count (const std::string& prefix) const
    {
        return static_cast<int> (
            std::count_if (log.begin(), log.end(), [&] (const std::string& e) { return e.rfind (prefix, 0) == 0; }));
    }

    std::vector<std::string> log;
};

inline void addEditCommands (keyboard::Shortcuts& shortcuts)
{
    const int edit = shortcuts.addCategory ("Edit");
    shortcuts.addCommand ("edit--delete", "Delete", { juce::KeyPress (juce::KeyPress::deleteKey) }, edit,
                          keyboard::Shortcuts::free);
    shortcuts.addCommand ("edit--select-all", "Select all",
                          { juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0) }, edit,
                          keyboard::Shortcuts::free);
}

/** The URLs of the view's selection in its order. */
inline std::vector<std::string> selectedUrls (PresetView& view)
{
    std::vector<std::string> urls;
    for (int i = 0; i < view.getNumSelected(); ++i)
        urls.push_back (view.getSelected (i).url.toStdString());
    return urls;
}

/** A window whose content holds a preset view and can start drags. */
class ViewWindow : public widgettest::TestWindow, public juce::DragAndDropContainer
{
public:
    ViewWindow() : widgettest::TestWindow (640, 400) {}

    void show (PresetView& view)
    {
        addAndMakeVisible (view);
        view.setBounds (getLocalBounds());
        widgettest::pump (30);
    }

    /** A press and release of the left button (with modifiers) at a point of a component. */
    void click (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods = {})
    {
        // JUCE takes the keyboard modifiers of mouse events from its global state, which the
        // peer keeps from real key events.
        const auto at = getLocalPoint (&c, p);
        juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        mouse (at, mods);
        mouse (at, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        mouse (at, mods);
        juce::ModifierKeys::currentModifiers = {};
        widgettest::pump (5);
    }

    void rightClick (juce::Component& c, juce::Point<int> p)
    {
        const auto at = getLocalPoint (&c, p);
        mouse (at, {});
        mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        mouse (at, {});
        widgettest::pump (5);
    }

    void doubleClick (juce::Component& c, juce::Point<int> p)
    {
        click (c, p);
        click (c, p);
    }

    /** Presses at a point and drags the pointer by the offset in small steps, without releasing. */
    void pressAndDrag (juce::Component& c, juce::Point<int> from, juce::Point<int> offset)
    {
        const auto at = getLocalPoint (&c, from);
        const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
        mouse (at, {});
        mouse (at, down);

        for (int step = 1; step <= 5; ++step)
        {
            mouse (at + offset * step / 5, down);
            widgettest::pump (5);
        }
    }

    void release (juce::Point<int> at) { mouse (at, {}); }
};
} // namespace viewtest
