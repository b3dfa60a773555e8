#pragma once

#include "toolkit/properties/PropertyEditor.h"

#include <boost/ptr_container/ptr_vector.hpp>

/** An ordered list that owns its property editors and refuses null (boost::bad_pointer). Each
    editor is held once: handing over one that is already held changes nothing. */
class PropertyList
{
public:
    void append (PropertyEditor* editor);
    /** 0 inserts at the front; an index at or past the count appends. */
    void insert (PropertyEditor* editor, int index);
    /** Deletes and unlinks the editor; nothing when it is absent. */
    void remove (PropertyEditor* editor);
    /** The entry holding the old editor takes the new one and the old one is deleted. The list
        owns the new editor in any case: when the old one is absent, the new one is deleted. */
    void replace (PropertyEditor* oldEditor, PropertyEditor* newEditor);
    void clear() { editors.clear(); }

    int size() const noexcept { return static_cast<int> (editors.size()); }
    PropertyEditor* get (int index) const;
    /** The position, or the count when absent. */
    int indexOf (const PropertyEditor* editor) const;
    bool contains (const PropertyEditor* editor) const { return indexOf (editor) < size(); }

private:
    boost::ptr_vector<PropertyEditor> editors;
};
