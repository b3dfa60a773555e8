#pragma once

/** Runs a user-interface command by id; the core handles a few itself and passes the rest on to
    the editor. */
class UICommandHandler
{
public:
    virtual ~UICommandHandler() = default;

    /** True when the command was handled. */
    virtual bool handleCommand (int commandId, int argument) = 0;
};

/** Command ids the processor core handles itself. */
namespace commands
{
inline constexpr int midiLearnOn = 1005;
inline constexpr int midiLearnOff = 1006;
inline constexpr int compareAB = 1018;
} // namespace commands
