#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AbstractAction;
class ModifiedFlag;

/**
    The list of performed actions and a cursor: actions before the cursor are done, those from it on
    can be redone. Adding drops the redo tail; an edit that arrives at most 500 ms after the
    previous one may meld into it. Takes no lock: the core serialises add, undo and redo with its
    mutex. canUndo and canRedo are plain flags read by the editor on the message thread.
*/
class UndoHistory
{
public:
    /** A monotonic millisecond counter; it may wrap. */
    using Clock = std::function<std::uint32_t()>;

    /** Edits closer together than this meld into one action. */
    static constexpr std::uint32_t meldWindowMs = 500;

    /** The flag is not owned and must outlive the history. The clock defaults to JUCE's
        millisecond counter; tests pass their own. */
    explicit UndoHistory (ModifiedFlag& modifiedFlag, Clock clock = {});

    /** Records an already performed action; with meld, it may be absorbed by the last one, unless
        the audition snapshot holds that one too. */
    void add (std::shared_ptr<AbstractAction> action, bool meld);
    /** One step back; a failing or throwing action leaves the cursor moved and the flag alone. */
    void undo();
    /** One step forward; a failing or throwing action leaves the cursor moved and the flag alone. */
    void redo();

    bool canUndo() const noexcept { return undoPossible; }
    bool canRedo() const noexcept { return redoPossible; }

    /** Forgets all actions; the audition snapshot is kept. */
    void clear();

    /** Keeps a copy of the list (sharing the actions) for an audition that may be cancelled. */
    void saveSnapshot();
    /** Returns to the list kept by saveSnapshot and empties the snapshot. */
    void restoreSnapshot();
    /** Number of actions added since saveSnapshot. */
    int countSinceSnapshot() const noexcept;

    /** For A/B comparison: 0 remembers the cursor and moves it to the start, 1 brings it back;
        nothing is performed or undone. Any other mode only recomputes the flags. */
    void setComparePosition (int mode);

    int getNumActions() const noexcept { return static_cast<int> (actions.size()); }
    int getCursor() const noexcept { return static_cast<int> (cursor); }

private:
    void updateFlags() noexcept;
    /** The snapshot shares its actions with the list: melding into one of them would change what
        restoreSnapshot brings back. */
    bool isHeldBySnapshot (const std::shared_ptr<AbstractAction>& action) const;

    ModifiedFlag& modified;
    Clock clock;
    bool undoPossible = false;
    bool redoPossible = false;
    std::vector<std::shared_ptr<AbstractAction>> actions;
    size_t cursor = 0;
    int comparePosition = 0;
    std::vector<std::shared_ptr<AbstractAction>> snapshot;
    int snapshotPosition = 0;
    int snapshotComparePosition = 0;
    std::uint32_t lastAddMs = 0;
};
