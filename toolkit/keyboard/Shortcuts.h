#pragma once

#include "core/util/Broadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

namespace keyboard
{
/**
    The registry of keyboard commands: each has an id, a description, a category, default keys,
    current keys, an edit mode and an enabled flag. The processor fills it while it is
    constructed; the editor matches key presses against it and the shortcut editor changes the
    current keys. Changes never notify by themselves: whoever changes keys calls sendChange().
    Message thread.
*/
class Shortcuts : public Broadcaster
{
public:
    /** Which keys of a command the user may change. */
    enum Mode : int
    {
        fixed = 0,        ///< none
        keepDefaults = 1, ///< keys the user added; the default keys always stay
        free = 2          ///< every key
    };

    struct Category
    {
        juce::String name;
        juce::StringArray commandIds;
    };

    struct Command
    {
        juce::String description;
        int mode = fixed;
        bool enabled = true;
        int category = 0;
        juce::Array<juce::KeyPress> defaultKeys;
        juce::Array<juce::KeyPress> keys;
    };

    Shortcuts() = default;

    /** Appends a category and returns its index. Duplicate names are allowed. */
    int addCategory (const juce::String& name);
    /** Registers a command whose current keys are its default keys; key presses with a key code
        of 0 or less are dropped. An id that is already registered keeps its command. */
    void addCommand (const juce::String& id, const juce::String& description,
                     const juce::Array<juce::KeyPress>& defaultKeys, int categoryIndex, int mode);

    int getNumCategories() const noexcept { return static_cast<int> (categories.size()); }
    juce::String getCategoryName (int index) const;
    int getNumCommands (int categoryIndex) const;
    juce::String getCommandId (int categoryIndex, int commandIndex) const;
    /** The first category with exactly this name, or -1. */
    int findCategory (const juce::String& name) const;

    /** For an id that is not registered: empty, -1, false and false. */
    juce::String getDescription (const juce::String& id) const;
    int getCategory (const juce::String& id) const;
    bool isEditable (const juce::String& id) const;
    bool isEnabled (const juce::String& id) const;
    int getMode (const juce::String& id) const;
    /** 0 for an id that is not registered. */
    int getNumKeys (const juce::String& id) const;
    /** An invalid key press when the id or the index is unknown. */
    juce::KeyPress getKey (const juce::String& id, int index) const;
    juce::Array<juce::KeyPress> getDefaultKeys (const juce::String& id) const;
    /** Each current key's description in capitals, joined with ", ". */
    juce::String getKeyText (const juce::String& id) const;
    /** The command is registered, enabled and one of its current keys equals the key press. */
    bool matches (const juce::String& id, const juce::KeyPress& key) const;
    bool isKeyEditable (const juce::String& id, const juce::KeyPress& key) const;
    bool isKeyUsed (const juce::KeyPress& key) const;
    /** In id order. */
    juce::StringArray getCommandsUsingKey (const juce::KeyPress& key) const;

    void addKey (const juce::String& id, const juce::KeyPress& key);
    void removeKey (const juce::String& id, const juce::KeyPress& key);
    void clearKeys (const juce::String& id);
    void resetToDefault (const juce::String& id);
    void setEnabled (const juce::String& id, bool enabled);

    /** Appends one "Binding" per command, in id order, with a "Key" child per current key. */
    void writeBindings (juce::XmlElement& parent) const;
    /** Replaces the current keys of each registered command named by a "Binding" child. */
    bool readBindings (const juce::XmlElement& parent);

private:
    Command* find (const juce::String& id);
    const Command* find (const juce::String& id) const;

    std::vector<Category> categories;
    // juce::String's operator< is the case-sensitive comparison the id order needs.
    std::map<juce::String, std::unique_ptr<Command>> commands;
};

/** The text, followed by the command's key text in the tooltip's small type when it has keys. */
juce::String makeTooltip (const juce::String& text, const Shortcuts& shortcuts, const juce::String& id);

/** Adds a menu item that shows a shortcut description. */
void addItemWithShortcut (juce::PopupMenu& menu, int itemId, const juce::String& text, const juce::String& shortcutText,
                          bool enabled, bool ticked);

bool isUp (const juce::KeyPress& key) noexcept;
bool isDown (const juce::KeyPress& key) noexcept;
bool isLeft (const juce::KeyPress& key) noexcept;
bool isRight (const juce::KeyPress& key) noexcept;
bool isPageUp (const juce::KeyPress& key) noexcept;
bool isPageDown (const juce::KeyPress& key) noexcept;
bool isHome (const juce::KeyPress& key) noexcept;
bool isEnd (const juce::KeyPress& key) noexcept;
bool isReturn (const juce::KeyPress& key) noexcept;
/** Delete or backspace. */
bool isDelete (const juce::KeyPress& key) noexcept;
bool isEscape (const juce::KeyPress& key) noexcept;
bool isTab (const juce::KeyPress& key) noexcept;
bool isLetter (const juce::KeyPress& key) noexcept;
bool isDigit (const juce::KeyPress& key) noexcept;
} // namespace keyboard
