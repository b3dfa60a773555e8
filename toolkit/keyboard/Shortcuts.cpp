/*
 * Implements the command registry. Categories live in a vector that keeps command ids in
 * registration order. Commands live in a map keyed by id, so any walk over all commands runs in id
 * order. Each command's mode sets which of its keys addKey, removeKey and clearKeys may touch;
 * readBindings replaces keys regardless of mode. No method here calls sendChange, so callers must
 * notify after changing keys. Free helpers build tooltips and menu items and classify key presses.
 */
#include "toolkit/keyboard/Shortcuts.h"

#include <cctype>

namespace keyboard
{
namespace
{
// Linear scan using KeyPress equality. Key lists per command are short, so no index is kept.
bool containsKey (const juce::Array<juce::KeyPress>& keys, const juce::KeyPress& key)
{
    for (const auto& k : keys)
        if (k == key)
            return true;
    return false;
}
} // namespace

int Shortcuts::addCategory (const juce::String& name)
{
    // The index is just the vector position. Duplicate names get separate indices, and
    // findCategory returns the first of them.
    categories.push_back ({ name, {} });
    return static_cast<int> (categories.size()) - 1;
}

void Shortcuts::addCommand (const juce::String& id, const juce::String& description,
                            const juce::Array<juce::KeyPress>& defaultKeys, int categoryIndex, int mode)
{
    // Fails silently: the first registration of an id wins, and a category index outside
    // 0..getNumCategories()-1 drops the command.
    if (commands.count (id) != 0 || categoryIndex < 0 || categoryIndex >= getNumCategories())
        return;

    auto command = std::make_unique<Command>();
    command->description = description;
    command->mode = mode;
    command->category = categoryIndex;

    // Drops invalid key presses, so defaultKeys holds only positive key codes.
    for (const auto& key : defaultKeys)
        if (key.getKeyCode() > 0)
            command->defaultKeys.add (key);

    // Current keys start as a copy of the defaults; resetToDefault and the keepDefaults rules
    // compare against this saved list.
    command->keys = command->defaultKeys;
    commands[id] = std::move (command);
    // The category keeps the order of registration, which the tree shows; the map order is used
    // only for writeBindings and lookups.
    categories[static_cast<size_t> (categoryIndex)].commandIds.add (id);
}

// No bounds check on index: it must lie in 0..getNumCategories()-1, and the same holds for
// getNumCommands and getCommandId.
juce::String Shortcuts::getCategoryName (int index) const { return categories[static_cast<size_t> (index)].name; }

int Shortcuts::getNumCommands (int categoryIndex) const
{
    return categories[static_cast<size_t> (categoryIndex)].commandIds.size();
}

juce::String Shortcuts::getCommandId (int categoryIndex, int commandIndex) const
{
    // StringArray's operator[] returns an empty string for an out-of-range commandIndex;
    // categoryIndex is not checked.
    return categories[static_cast<size_t> (categoryIndex)].commandIds[commandIndex];
}

int Shortcuts::findCategory (const juce::String& name) const
{
    for (size_t i = 0; i < categories.size(); ++i)
        if (categories[i].name == name)
            return static_cast<int> (i);
    return -1;
}

Shortcuts::Command* Shortcuts::find (const juce::String& id)
{
    const auto found = commands.find (id);
    // Returns nullptr for unknown ids; each query below maps that to a neutral value instead of
    // failing.
    return found != commands.end() ? found->second.get() : nullptr;
}

const Shortcuts::Command* Shortcuts::find (const juce::String& id) const
{
    const auto found = commands.find (id);
    return found != commands.end() ? found->second.get() : nullptr;
}

juce::String Shortcuts::getDescription (const juce::String& id) const
{
    const auto* c = find (id);
    return c != nullptr ? c->description : juce::String();
}

int Shortcuts::getCategory (const juce::String& id) const
{
    const auto* c = find (id);
    return c != nullptr ? c->category : -1;
}

bool Shortcuts::isEditable (const juce::String& id) const
{
    const auto* c = find (id);
    // True for both keepDefaults and free, because only fixed blocks every edit.
    return c != nullptr && c->mode != fixed;
}

bool Shortcuts::isEnabled (const juce::String& id) const
{
    const auto* c = find (id);
    return c != nullptr && c->enabled;
}

int Shortcuts::getMode (const juce::String& id) const
{
    const auto* c = find (id);
    // An unknown id reports fixed, so callers treat it as not editable.
    return c != nullptr ? c->mode : fixed;
}

int Shortcuts::getNumKeys (const juce::String& id) const
{
    const auto* c = find (id);
    return c != nullptr ? c->keys.size() : 0;
}

juce::KeyPress Shortcuts::getKey (const juce::String& id, int index) const
{
    const auto* c = find (id);
    // isPositiveAndBelow rejects both negative indices and indices at or past the key count.
    return c != nullptr && juce::isPositiveAndBelow (index, c->keys.size()) ? c->keys.getReference (index)
                                                                            : juce::KeyPress();
}

juce::Array<juce::KeyPress> Shortcuts::getDefaultKeys (const juce::String& id) const
{
    const auto* c = find (id);
    return c != nullptr ? c->defaultKeys : juce::Array<juce::KeyPress>();
}

juce::String Shortcuts::getKeyText (const juce::String& id) const
{
    const auto* c = find (id);
    if (c == nullptr)
        return {};

    juce::StringArray texts;
    for (const auto& key : c->keys)
        texts.add (key.getTextDescription().toUpperCase());

    // An empty string when the command has no keys; makeTooltip relies on this to leave the text
    // unchanged.
    return texts.joinIntoString (", ");
}

bool Shortcuts::matches (const juce::String& id, const juce::KeyPress& key) const
{
    const auto* c = find (id);
    // A disabled command never matches, even when it has the key.
    return c != nullptr && c->enabled && containsKey (c->keys, key);
}

bool Shortcuts::isKeyEditable (const juce::String& id, const juce::KeyPress& key) const
{
    const auto* c = find (id);
    if (c == nullptr)
        return false;

    if (c->mode == free)
        return true;

    // With defaults {Ctrl+S} in keepDefaults mode, Ctrl+S is not editable but an added F2 is;
    // fixed mode always returns false.
    return c->mode == keepDefaults && ! containsKey (c->defaultKeys, key);
}

bool Shortcuts::isKeyUsed (const juce::KeyPress& key) const
{
    for (const auto& [id, c] : commands)
        if (containsKey (c->keys, key))
            return true;
    return false;
}

juce::StringArray Shortcuts::getCommandsUsingKey (const juce::KeyPress& key) const
{
    juce::StringArray ids;
    for (const auto& [id, c] : commands)
        if (containsKey (c->keys, key))
            ids.add (id);
    return ids;
}

void Shortcuts::addKey (const juce::String& id, const juce::KeyPress& key)
{
    auto* c = find (id);
    // Silently ignores fixed commands, invalid key codes and keys already bound, so this path
    // never adds a duplicate.
    if (c == nullptr || c->mode == fixed || key.getKeyCode() <= 0 || containsKey (c->keys, key))
        return;

    c->keys.add (key);
}

void Shortcuts::removeKey (const juce::String& id, const juce::KeyPress& key)
{
    auto* c = find (id);
    if (c == nullptr || c->mode == fixed)
        return;

    // In keepDefaults mode a default key cannot be removed; only keys the user added can.
    if (c->mode == keepDefaults && containsKey (c->defaultKeys, key))
        return;

    // Removes every equal entry, not just the first one.
    c->keys.removeIf ([&key] (const juce::KeyPress& k) { return k == key; });
}

void Shortcuts::clearKeys (const juce::String& id)
{
    auto* c = find (id);
    if (c == nullptr)
        return;

    if (c->mode == free)
        c->keys.clear();
    else
        c->keys.removeIf ([c] (const juce::KeyPress& k) { return ! containsKey (c->defaultKeys, k); });
}

void Shortcuts::resetToDefault (const juce::String& id)
{
    auto* c = find (id);
    if (c == nullptr)
        return;

    // The comparison is order-sensitive. Keys {B, A} against defaults {A, B} count as different
    // and are reassigned in default order.
    bool same = c->keys.size() == c->defaultKeys.size();
    for (int i = 0; same && i < c->keys.size(); ++i)
        same = c->keys.getReference (i) == c->defaultKeys.getReference (i);

    if (! same)
        c->keys = c->defaultKeys;
}

void Shortcuts::setEnabled (const juce::String& id, bool enabled)
{
    if (auto* c = find (id))
        c->enabled = enabled;
}

void Shortcuts::writeBindings (juce::XmlElement& parent) const
{
    for (const auto& [id, c] : commands)
    {
        // One element per registered command, even one with no keys, so an empty binding is saved
        // too.
        auto* binding = parent.createNewChildElement ("Binding");
        binding->setAttribute ("Id", id);

        for (const auto& key : c->keys)
            binding->createNewChildElement ("Key")->addTextElement (key.getTextDescription());
    }
}

bool Shortcuts::readBindings (const juce::XmlElement& parent)
{
    for (const auto* binding : parent.getChildWithTagNameIterator ("Binding"))
    {
        const auto id = binding->getStringAttribute ("Id");
        // Empty or unknown ids are skipped and the remaining bindings are still read.
        auto* c = id.isNotEmpty() ? find (id) : nullptr;
        if (c == nullptr)
            continue;

        // Replaces the keys whatever the mode. A binding with no Key children leaves the command
        // with no keys, and the defaults are not added back.
        c->keys.clear();
        for (const auto* keyElement : binding->getChildWithTagNameIterator ("Key"))
        {
            const auto key = juce::KeyPress::createFromDescription (keyElement->getAllSubText());
            if (key.getKeyCode() != 0)
                c->keys.add (key);
        }
        // Together with the nonzero check above, only positive key codes survive, the same rule
        // addCommand applies.
        c->keys.removeIf ([] (const juce::KeyPress& k) { return k.getKeyCode() < 0; });
    }
    // Always reports success; skipped bindings are not reported.
    return true;
}

juce::String makeTooltip (const juce::String& text, const Shortcuts& shortcuts, const juce::String& id)
{
    const auto keys = shortcuts.getKeyText (id);
    return keys.isEmpty() ? text : text + "\n\n%SMALL%" + keys;
}

void addItemWithShortcut (juce::PopupMenu& menu, int itemId, const juce::String& text, const juce::String& shortcutText,
                          bool enabled, bool ticked)
{
    juce::PopupMenu::Item item (text);
    item.itemID = itemId;
    item.shortcutKeyDescription = shortcutText;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    menu.addItem (std::move (item));
}

bool isUp (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::upKey; }
bool isDown (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::downKey; }
bool isLeft (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::leftKey; }
bool isRight (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::rightKey; }
bool isPageUp (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::pageUpKey; }
bool isPageDown (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::pageDownKey; }
bool isHome (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::homeKey; }
bool isEnd (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::endKey; }
bool isReturn (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::returnKey; }
bool isDelete (const juce::KeyPress& key) noexcept
{
    // Treats backspace the same as delete.
    return key.getKeyCode() == juce::KeyPress::deleteKey || key.getKeyCode() == juce::KeyPress::backspaceKey;
}
bool isEscape (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::escapeKey; }
bool isTab (const juce::KeyPress& key) noexcept { return key.getKeyCode() == juce::KeyPress::tabKey; }
bool isLetter (const juce::KeyPress& key) noexcept
{
    const auto c = key.getTextCharacter();
    // The range check keeps the value std::isalpha receives within unsigned char, where its
    // behaviour is defined.
    return c > 0 && c < 256 && std::isalpha (static_cast<int> (c)) != 0;
}
bool isDigit (const juce::KeyPress& key) noexcept
{
    const auto c = key.getTextCharacter();
    // Only the ASCII digits 0 to 9 count.
    return c >= '0' && c <= '9';
}
} // namespace keyboard
