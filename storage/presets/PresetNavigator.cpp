#include "storage/presets/PresetNavigator.h"

PresetNavigator::PresetNavigator (const filesystem::PresetFileParser& p, const filesystem::FileSystem& fs,
                                  FactoryPresets& factory)
    : parser (p), fileSystem (fs), factoryPresets (factory)
{}
