#pragma once

#include <vector>

/** The animated widgets of one editor, called once per frame from the editor's frame timer to
    poll their data and repaint when it changed. A listener may add or remove listeners, itself
    included, while a pass runs, and may even run a nested pass. Message thread only. */
class PerFrame
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called once per pass while registered. */
        virtual void onFrame() = 0;
    };

    PerFrame() = default;
    PerFrame (const PerFrame&) = delete;
    PerFrame& operator= (const PerFrame&) = delete;

    /** Appends the listener; one added twice is called twice per pass. One added during a pass is
        first called in the next pass. Every listener removes itself before it is destroyed. */
    void addListener (Listener* listener);

    /** Removes every registration of the listener; it is not called again, not even later in a
        running pass. Removing a listener that is not registered does nothing. */
    void removeListener (Listener* listener);

    /** Runs one pass over the listeners registered when it starts. */
    void callListeners();

    /** The registered listeners in call order, including slots emptied during a running pass. */
    const std::vector<Listener*>& getListeners() const noexcept { return listeners; }

private:
    void compact();

    std::vector<Listener*> listeners;
    int depth = 0;
    bool dirty = false;
};
