/*
 * Maps package names to ResourceBundle objects and sends each "package/inner/path" request to the
 * package named by the first segment, passing the rest of the path on. Every lookup goes through
 * findBundle and innerPath, so a path with no slash names a package and asks it about an empty
 * inner path.
 */
#include "storage/packages/BundleRegistry.h"

#include <iostream>
#include <stdexcept>

void BundleRegistry::addBundle (const std::string& name, std::uint32_t size, const std::uint8_t* bytes)
{
    // The bundle is built before the map is checked, so even a duplicate name runs the header
    // check and can throw. When the name is already taken, emplace discards the new bundle.
    auto bundle = std::make_unique<ResourceBundle> (size, bytes);
    bundles.emplace (name, std::move (bundle));
}

const ResourceBundle* BundleRegistry::findBundle (const std::string& path) const
{
    // For "plugin/Font-Light.ttf" the key is "plugin". When there is no slash, find returns npos
    // and substr takes the whole path.
    const auto found = bundles.find (path.substr (0, path.find ('/')));
    return found == bundles.end() ? nullptr : found->second.get();
}

std::string BundleRegistry::innerPath (const std::string& path)
{
    const auto slash = path.find ('/');
    return slash == std::string::npos ? std::string() : path.substr (slash + 1);
}

ResourceData BundleRegistry::getFile (const std::string& path) const
{
    const auto* bundle = findBundle (path);

    if (bundle == nullptr)
        throw std::runtime_error ("Could not find file " + path);

    return bundle->getFile (innerPath (path));
}

bool BundleRegistry::exists (const std::string& path) const
{
    const auto* bundle = findBundle (path);
    return bundle != nullptr && bundle->exists (innerPath (path));
}

std::vector<std::string> BundleRegistry::getFileNames (const std::string& path) const
{
    const auto* bundle = findBundle (path);
    return bundle == nullptr ? std::vector<std::string>() : bundle->getFileNames (innerPath (path));
}

std::vector<std::string> BundleRegistry::getDirectoryNames (const std::string& path) const
{
    const auto* bundle = findBundle (path);
    return bundle == nullptr ? std::vector<std::string>() : bundle->getDirectoryNames (innerPath (path));
}

void BundleRegistry::dump() const
{
    for (const auto& [name, bundle] : bundles)
    {
        std::cout << "In bundle " << name << "\n";
        bundle->dump();
    }
}
