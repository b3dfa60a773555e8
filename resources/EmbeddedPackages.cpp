#include "resources/EmbeddedPackages.h"

// Defined by the generated package sources (the same names a linker's binary input would give).
extern "C"
{
    extern const unsigned char _binary_framework_rsq_start[];
    extern const unsigned char _binary_framework_rsq_end[];
    extern const unsigned char _binary_plugin_rsq_start[];
    extern const unsigned char _binary_plugin_rsq_end[];
    extern const unsigned char _binary_linux32_rsq_start[];
    extern const unsigned char _binary_linux32_rsq_end[];
}

std::vector<EmbeddedPackage> getEmbeddedPackages()
{
    return {
        { "framework.rsq", _binary_framework_rsq_start, _binary_framework_rsq_end },
        { "plugin.rsq", _binary_plugin_rsq_start, _binary_plugin_rsq_end },
        { "linux32.rsq", _binary_linux32_rsq_start, _binary_linux32_rsq_end },
    };
}
