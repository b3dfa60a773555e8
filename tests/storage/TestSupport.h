#pragma once

#include "tests/support/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Sets or unsets an environment variable for one scope and restores it afterwards. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, std::optional<juce::String> value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = std::string (old);

        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

/** A fresh folder of its own below the test's temporary home, removed when the scope ends. */
class ScopedFolder
{
public:
    ScopedFolder() : made ("scratch", juce::File ("~").getFullPathName().toStdString()), folder (made.path().string())
    {}

    ScopedFolder (const ScopedFolder&) = delete;
    ScopedFolder& operator= (const ScopedFolder&) = delete;

    const juce::File& get() const { return folder; }

private:
    TemporaryFolder made;
    juce::File folder;
};
