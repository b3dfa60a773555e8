#pragma once

#include "storage/packages/ResourceBundle.h"

#include <memory>

/** The resource packages by name. Resolves "package/path/in/package" to a file's bytes. Filled once,
    then only read, so lookups from several threads need no lock. The caller keeps the package
    bytes alive for the registry's lifetime. */
class BundleRegistry
{
public:
    /** Registers a package (the header is checked and may throw); a name already present keeps its
        first package. */
    void addBundle (const std::string& name, std::uint32_t size, const std::uint8_t* bytes);

    /** The package named by the path's first segment, or null. */
    const ResourceBundle* findBundle (const std::string& path) const;

    /** Throws std::runtime_error "Could not find file " + the whole path when no package matches,
        else what ResourceBundle::getFile throws. */
    ResourceData getFile (const std::string& path) const;

    bool exists (const std::string& path) const;
    std::vector<std::string> getFileNames (const std::string& path) const;
    std::vector<std::string> getDirectoryNames (const std::string& path) const;

    void dump() const;

private:
    static std::string innerPath (const std::string& path);

    std::map<std::string, std::unique_ptr<ResourceBundle>> bundles;
};
