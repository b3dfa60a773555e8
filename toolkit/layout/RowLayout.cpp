/*
 * Keeps an ordered list of component and spec pairs and, on each layout call, walks it once to set
 * each component's bounds and visibility. Items take space from the start edge, from the far edge,
 * or fill what is left between them; an item that no longer fits is hidden. Nothing moves until
 * layout runs again, and the components are never owned or deleted here.
 */
#include "toolkit/layout/RowLayout.h"

#include <algorithm>

void RowLayout::add (juce::Component* component, const Spec& spec) { items.push_back ({ component, spec }); }

void RowLayout::insert (juce::Component* component, const Spec& spec, int index)
{
    // An index below zero inserts at the front; any index past the size appends.
    const auto at = static_cast<std::size_t> (juce::jlimit (0, static_cast<int> (items.size()), index));
    items.insert (items.begin() + static_cast<std::ptrdiff_t> (at), { component, spec });
}

void RowLayout::remove (juce::Component* component)
{
    // Only the first matching item is removed; add does not reject duplicates.
    const auto it = std::find_if (items.begin(), items.end(),
                                  [component] (const Item& item) { return item.component == component; });

    if (it == items.end())
        return;

    if (component != nullptr)
        component->setVisible (false);

    items.erase (it);
}

// The pointer points into the items vector, so a later add, insert or remove can invalidate it.
RowLayout::Spec* RowLayout::getSpec (juce::Component* component)
{
    for (auto& item : items)
        if (item.component == component)
            return &item.spec;

    return nullptr;
}

void RowLayout::layout (juce::Rectangle<int> area)
{
    const auto horizontal = orientation == 0;

    // Along the main axis: position and extent; across it: the other pair.
    const auto mainStart = horizontal ? area.getX() : area.getY();
    const auto mainEnd = horizontal ? area.getRight() : area.getBottom();
    const auto crossStart = horizontal ? area.getY() : area.getX();
    const auto crossExtent = horizontal ? area.getHeight() : area.getWidth();

    auto start = mainStart + startMargin;
    auto end = mainEnd - endMargin;
    // d and g are the extra gaps still owed before the next item at the start and far sides; e and
    // f hold the gap already left by the last item placed on each side.
    auto d = 0, g = 0, e = 0, f = 0;
    auto placedAtStart = false, placedAtEnd = false;

    for (std::size_t i = 0; i < items.size(); ++i)
    {
        auto& [component, spec] = items[i];
        const auto mainSize = horizontal ? spec.getWidth() : spec.getHeight();
        const auto crossSize = horizontal ? spec.getHeight() : spec.getWidth();
        const auto space = end - start;

        // The fit test counts both pending gaps, whichever side the item goes to.
        if (d + mainSize + g > space || ! spec.isVisible())
        {
            if (component != nullptr)
                component->setVisible (false);
        }
        else
        {
            int x, w;

            if (spec.isFill())
            {
                x = start + d;
                w = space - g;
                // Both edges meet here, so any later item that needs space is hidden.
                start = end = x + w;
            }
            else if (spec.getAtEnd() != 0)
            {
                w = mainSize;
                x = end - w - g;
                end = x - spec.getGapBefore();
                f = spec.getGapBefore();
                placedAtEnd = true;
            }
            else
            {
                w = mainSize;
                x = start + d;
                start = x + w + spec.getGapAfter();
                e = spec.getGapAfter();
                placedAtStart = true;
            }

            // Full-extent items start at 0: the callers lay out over their local bounds.
            int crossPosition, crossSizeUsed;

            if (crossSize < 0)
            {
                crossPosition = 0;
                crossSizeUsed = crossExtent;
            }
            else if (spec.getExplicitCrossPosition() != 0)
            {
                crossPosition = spec.getCrossPosition();
                crossSizeUsed = crossSize;
            }
            else
            {
                // Centring uses integer division: an extent of 31 and a size of 20 give crossStart
                // + 5.
                crossPosition = crossStart + (crossExtent - crossSize) / 2;
                crossSizeUsed = crossSize;
            }

            if (component != nullptr)
            {
                component->setVisible (true);

                if (horizontal)
                    component->setBounds (x, crossPosition, w, crossSizeUsed);
                else
                    component->setBounds (crossPosition, x, crossSizeUsed, w);
            }
        }

        if (i + 1 < items.size())
        {
            const auto& next = items[i + 1].spec;
            // Gaps collapse to the larger one: with 6 after the last start item and 10 before the
            // next, d is 4, giving 10 in all; with 4 before, d is 0 and the 6 stands.
            d = placedAtStart ? std::max (0, next.getGapBefore() - e) : 0;
            g = placedAtEnd ? std::max (0, next.getGapAfter() - f) : 0;
        }
    }
}
