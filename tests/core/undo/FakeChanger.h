/*
 * A ParameterChanger that records each call as text, so a test can compare the whole sequence of
 * calls a parameter action makes.
 */
#pragma once

#include "core/params/ParameterChanger.h"

#include <string>
#include <vector>

/** Records the calls a parameter action makes, as "begin 5", "set 5 0.3", "end 5". */
struct FakeChanger : ParameterChanger
{
    void setValueNotifyingHost (int index, float value) override
    {
        calls.push_back ("set " + std::to_string (index) + " " + std::to_string (value));
        /* Keeps the last value sent to the host, so a test can check the outcome of an undo or
           redo without reading calls. */
        lastValue = value;
    }
    void beginChangeGesture (int index) override { calls.push_back ("begin " + std::to_string (index)); }
    void endChangeGesture (int index) override { calls.push_back ("end " + std::to_string (index)); }
    /* Logged as "quiet" so it can be told apart from a change the host is told about. */
    void setValue (int index, int, float value) override
    {
        calls.push_back ("quiet " + std::to_string (index) + " " + std::to_string (value));
    }

    std::vector<std::string> calls;
    /* Stays -1 until the first set call. */
    float lastValue = -1.0f;
};
