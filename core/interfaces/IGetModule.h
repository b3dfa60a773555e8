#pragma once

class Module;
struct LevelMeterRecord;

/** How displays reach engine modules. */
class IGetModule
{
public:
    virtual ~IGetModule() = default;

    /** Null when there is no such module. */
    virtual Module* getModule (int chainId, int moduleIndex) = 0;
    /** The module's published meter values, or null. */
    virtual LevelMeterRecord* getModuleMeter (int chainId, int moduleIndex) = 0;
};
