#pragma once

/** Names a parameter structurally (say a voice number and a parameter kind), so that widgets find
    it without knowing its index. Ordered by group, then kind. */
struct ParameterAddress
{
    int group = 0;
    int kind = 0;

    bool operator<(const ParameterAddress& other) const noexcept
    {
        return group != other.group ? group < other.group : kind < other.kind;
    }
    bool operator== (const ParameterAddress& other) const noexcept
    {
        return group == other.group && kind == other.kind;
    }
};
