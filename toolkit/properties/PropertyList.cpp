/*
 * Keeps editors owned in a ptr_vector in order. Adding or inserting an editor already held changes
 * nothing. Absent editors are reported by index equal to the count, which remove, replace and
 * contains all test. Null is refused with boost::bad_pointer.
 */
#include "toolkit/properties/PropertyList.h"

#include <boost/ptr_container/exception.hpp>

#include <memory>

void PropertyList::append (PropertyEditor* editor)
{
    if (editor == nullptr)
        throw boost::bad_pointer ("Null pointer in 'push_back()'");

    if (! contains (editor))
        editors.push_back (editor);
}

void PropertyList::insert (PropertyEditor* editor, int index)
{
    if (editor == nullptr)
        throw boost::bad_pointer ("Null pointer in 'insert()'");

    if (contains (editor))
        return;

    // The index is clamped. With 3 editors, 7 appends at position 3 and -2 inserts at the front.
    const int position = juce::jlimit (0, size(), index);
    editors.insert (editors.begin() + position, editor);
}

void PropertyList::remove (PropertyEditor* editor)
{
    const int index = indexOf (editor);

    if (index < size())
        editors.erase (editors.begin() + index);
}

void PropertyList::replace (PropertyEditor* oldEditor, PropertyEditor* newEditor)
{
    if (newEditor == nullptr)
        throw boost::bad_pointer ("Null pointer in 'replace()'");

    if (oldEditor == newEditor || contains (newEditor))
        return;

    // Owning the new editor here means it is deleted when the old one isn't found.
    std::unique_ptr<PropertyEditor> incoming (newEditor);
    const int index = indexOf (oldEditor);

    if (index == size())
        return;

    // The auto type handed back holds the old editor and deletes it here.
    editors.replace (static_cast<std::size_t> (index), incoming.release());
}

PropertyEditor* PropertyList::get (int index) const
{
    if (index < 0 || index >= size())
        return nullptr;

    // The ptr_vector gives const access here, while callers receive a modifiable editor.
    return const_cast<PropertyEditor*> (&editors[static_cast<std::size_t> (index)]);
}

int PropertyList::indexOf (const PropertyEditor* editor) const
{
    for (int i = 0; i < size(); ++i)
        if (&editors[static_cast<std::size_t> (i)] == editor)
            return i;

    return size();
}
