#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One file to package; a path with "/" places it in sub-folders. */
struct PackageEntry
{
    std::string path;
    std::vector<std::uint8_t> data;
};

/** Lays out a resource package: magic "qWxZ", version 1, the root directory block at byte 8, every
    sub-directory block after it (depth first), then the file data. Within a block the records are
    sorted by name ignoring case (byte order breaks ties), and each file's data starts at a
    multiple of 16, the gaps filled with zeros. Throws std::invalid_argument for an empty name,
    an empty path segment, a path given twice, or a name that is both a file and a folder. */
std::vector<std::uint8_t> writePackage (const std::vector<PackageEntry>& entries);
