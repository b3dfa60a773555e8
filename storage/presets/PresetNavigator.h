#pragma once

class FactoryPresets;

namespace filesystem
{
class FileSystem;
class PresetFileParser;
} // namespace filesystem

/** Steps through the presets of the current folder for the editor's previous and next buttons. */
class PresetNavigator
{
public:
    /** None is owned; all must outlive the navigator. */
    PresetNavigator (const filesystem::PresetFileParser& parser, const filesystem::FileSystem& fileSystem,
                     FactoryPresets& factoryPresets);

    PresetNavigator (const PresetNavigator&) = delete;
    PresetNavigator& operator= (const PresetNavigator&) = delete;

private:
    const filesystem::PresetFileParser& parser;
    const filesystem::FileSystem& fileSystem;
    FactoryPresets& factoryPresets;
};
