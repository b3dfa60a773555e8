/*
 * Keeps performed actions in a vector with a cursor that separates done actions from redoable
 * ones, and mirrors the cursor into the canUndo and canRedo flags after each change. add either
 * cuts the redo tail or, within the meld window, folds the new action into the last one. undo and
 * redo step the cursor and set the shared modified flag from the action's result. The snapshot
 * copies the shared_ptr list so that an audition can be rolled back, and the compare position
 * parks the cursor at 0 for A/B comparison without running any action.
 */
#include "core/undo/UndoHistory.h"

#include "core/undo/MeldableAction.h"
#include "core/util/ModifiedFlag.h"

#include <juce_core/juce_core.h>

#include <algorithm>

// An empty Clock is replaced by JUCE's millisecond counter, so add can always call clock().
UndoHistory::UndoHistory (ModifiedFlag& modifiedFlag, Clock clockToUse)
    : modified (modifiedFlag),
      clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::getMillisecondCounter(); }))
{}

void UndoHistory::updateFlags() noexcept
{
    undoPossible = cursor > 0;
    redoPossible = cursor < actions.size();
}

void UndoHistory::add (std::shared_ptr<AbstractAction> action, bool meld)
{
    const auto now = clock();

    if (cursor < actions.size())
    {
        // A new edit after undo starts a new branch; it never melds into an undone action.
        actions.erase (actions.begin() + static_cast<std::ptrdiff_t> (cursor), actions.end());
    }
    else if (meld && ! actions.empty() && now - lastAddMs <= meldWindowMs)
    {
        // Unsigned difference: correct across the counter's wrap, and a clock that went backwards
        // gives a huge difference, so nothing melds.
        auto* last = actions.back()->asMeldable();
        const auto* next = action->asMeldable();
        // This branch runs only when the cursor is already at the end, so after melding it still
        // points past the last action.
        if (last != nullptr && next != nullptr && ! isHeldBySnapshot (actions.back()) && last->canMeld (next))
        {
            last->meld (*next);
            lastAddMs = now;
            // Any edit drops the remembered A/B position, so a later setComparePosition(1) puts
            // the cursor at 0.
            comparePosition = 0;
            updateFlags();
            return;
        }
    }

    actions.push_back (std::move (action));
    cursor = actions.size();
    lastAddMs = now;
    comparePosition = 0;
    updateFlags();
}

bool UndoHistory::isHeldBySnapshot (const std::shared_ptr<AbstractAction>& action) const
{
    return std::find (snapshot.begin(), snapshot.end(), action) != snapshot.end();
}

void UndoHistory::undo()
{
    if (cursor == 0)
        return;

    --cursor;
    auto& action = *actions[cursor];
    bool ok = false;
    try
    {
        ok = action.undo();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Undo failed: ") + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Undo failed with an unknown exception");
    }

    if (ok)
    {
        // Back at the start, the document matches its unmodified state and the flag clears;
        // otherwise an undo that changes the document marks it modified.
        if (cursor == 0)
            modified.setModified (false);
        else if (action.changesDocument() && ! modified.isModified())
            modified.setModified (true);
    }
    updateFlags();
}

void UndoHistory::redo()
{
    if (cursor >= actions.size())
        return;

    auto& action = *actions[cursor];
    ++cursor;
    bool ok = false;
    try
    {
        ok = action.perform();
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Redo failed: ") + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Redo failed with an unknown exception");
    }

    if (ok && action.changesDocument() && ! modified.isModified())
        modified.setModified (true);
    updateFlags();
}

void UndoHistory::clear()
{
    actions.clear();
    cursor = 0;
    comparePosition = 0;
    updateFlags();
}

void UndoHistory::saveSnapshot()
{
    snapshot = actions;
    snapshotPosition = static_cast<int> (cursor);
    snapshotComparePosition = comparePosition;
}

void UndoHistory::restoreSnapshot()
{
    actions = std::move (snapshot);
    snapshot.clear();
    // Clamped into 0 to size; restoring twice in a row brings back an empty list, and the cursor
    // then becomes 0.
    cursor = std::min (static_cast<size_t> (std::max (snapshotPosition, 0)), actions.size());
    comparePosition = snapshotComparePosition;
    updateFlags();
}

// Measured from the cursor at save time: saving at cursor 2 of 4 and then adding one action, which
// drops 2 redoable ones, gives 3 - 2 = 1.
int UndoHistory::countSinceSnapshot() const noexcept { return static_cast<int> (actions.size()) - snapshotPosition; }

void UndoHistory::setComparePosition (int mode)
{
    if (mode == 0)
    {
        comparePosition = static_cast<int> (cursor);
        cursor = 0;
        undoPossible = false;
        redoPossible = ! actions.empty();
        return;
    }
    if (mode == 1)
    {
        cursor = std::min (static_cast<size_t> (std::max (comparePosition, 0)), actions.size());
        comparePosition = 0;
    }
    updateFlags();
}
