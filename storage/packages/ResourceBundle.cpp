/*
 * Reads a resource package made of little-endian 32-bit words. Each directory block holds folder
 * records (name length, name, block offset) ended by a zero word, then file records (name length,
 * name, size, data offset) ended by another zero word. A lookup walks folder records from the root
 * block to reach a block, then decodes that block's file records into pointers into the package
 * bytes. Each word and name is bounds-checked before it is read, so a read past the end throws the
 * damaged error.
 */
#include "storage/packages/ResourceBundle.h"

#include <iostream>
#include <stdexcept>

namespace
{
[[noreturn]] void damaged() { throw std::runtime_error ("Resource file is damaged."); }

std::pair<std::string, std::string> cutAtFirstSlash (const std::string& path)
{
    const auto slash = path.find ('/');

    // With no slash the whole path is the head and the tail is empty; "icons/x.svg" gives "icons"
    // and "x.svg".
    if (slash == std::string::npos)
        return { path, {} };

    return { path.substr (0, slash), path.substr (slash + 1) };
}

std::string lastSegment (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

// A cycle of sub-directory offsets in a damaged package must not recurse forever.
constexpr int maximumDumpDepth = 32;
} // namespace

ResourceBundle::ResourceBundle (std::uint32_t packageSize, const std::uint8_t* packageBytes)
    : size (packageSize), bytes (packageBytes)
{
    if (bytes == nullptr || size < 4)
        throw std::runtime_error ("Could not open resource file.");

    if (readWord (0) != magic)
        throw std::runtime_error ("Resource file contains invalid header id.");

    // The magic fits but the version word does not: too short to be a package at all.
    if (size < rootBlock)
        throw std::runtime_error ("Could not open resource file.");

    if (readWord (4) != version)
        throw std::runtime_error ("Resource file contains newer version.");
}

std::uint32_t ResourceBundle::readWord (std::uint32_t offset) const
{
    // The two tests keep offset + 4 from wrapping. With size 10, offset 8 leaves only 2 bytes and
    // throws, while offset 6 reads bytes 6 to 9.
    if (offset > size || size - offset < 4)
        damaged();

    const auto* p = bytes + offset;
    // Byte 0 is the least significant, whatever the host's byte order.
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
        (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

std::string ResourceBundle::readName (std::uint32_t offset, std::uint32_t length) const
{
    if (offset > size || size - offset < length)
        damaged();

    return std::string (reinterpret_cast<const char*> (bytes + offset), length);
}

std::map<std::string, std::uint32_t> ResourceBundle::readDirectoryRecords (std::uint32_t block) const
{
    std::map<std::string, std::uint32_t> records;
    auto offset = block;

    for (auto length = readWord (offset); length != 0; length = readWord (offset))
    {
        auto name = readName (offset + 4, length);
        offset += 4 + length;
        records.emplace (std::move (name), readWord (offset));
        offset += 4;
    }

    return records;
}

std::uint32_t ResourceBundle::skipSubDirectoryRecords (std::uint32_t block) const
{
    auto offset = block;

    for (auto length = readWord (offset); length != 0; length = readWord (offset))
    {
        // Stepping over a folder record needs only its length, so the name is never read; 4 +
        // length + 4 covers the length word, the name and the offset word.
        if (length > size)
            damaged();

        offset += 4 + length + 4;
    }

    // The extra 4 skips the zero word that ends the folder list, landing on the first file record.
    return offset + 4;
}

std::map<std::string, ResourceData> ResourceBundle::readFileRecords (std::uint32_t block) const
{
    std::map<std::string, ResourceData> records;
    auto offset = skipSubDirectoryRecords (block);

    for (auto length = readWord (offset); length != 0; length = readWord (offset))
    {
        auto name = readName (offset + 4, length);
        offset += 4 + length;
        const auto fileSize = readWord (offset);
        const auto fileOffset = readWord (offset + 4);
        // For a name of length 5 at offset p: the name is at p+4, the size at p+9 and the data
        // offset at p+13, and the next record starts at p+17.
        offset += 8;

        // The file's bytes must lie wholly inside the package before a pointer to them is stored.
        if (fileOffset > size || size - fileOffset < fileSize)
            damaged();

        records.emplace (std::move (name), ResourceData { fileSize, bytes + fileOffset });
    }

    return records;
}

std::uint32_t ResourceBundle::findDirectory (const std::string& path, std::uint32_t block) const
{
    auto current = block;
    auto rest = path;

    // Each step consumes one segment, so even a package whose offsets form a cycle ends the walk.
    for (;;)
    {
        auto [head, tail] = cutAtFirstSlash (rest);
        // The whole path is walked, file name included. For "icons/x.svg" the walk enters "icons"
        // and stops at "x.svg", which names no folder. A missing middle folder, as in
        // "nope/x.svg", leaves the search in the last block reached.
        const auto records = readDirectoryRecords (current);
        const auto found = records.find (head);

        if (found == records.end())
            return current;

        current = found->second;
        rest = std::move (tail);
    }
}

ResourceData ResourceBundle::getFile (const std::string& path) const
{
    const auto name = lastSegment (path);
    const auto records = readFileRecords (findDirectory (path, rootBlock));
    const auto found = records.find (name);

    if (found == records.end())
        throw std::runtime_error ("Could not find file " + name);

    return found->second;
}

bool ResourceBundle::exists (const std::string& path) const
{
    const auto records = readFileRecords (findDirectory (path, rootBlock));
    return records.count (lastSegment (path)) != 0;
}

std::vector<std::string> ResourceBundle::getFileNames (const std::string& folderPath) const
{
    std::vector<std::string> names;

    for (const auto& record : readFileRecords (findDirectory (folderPath, rootBlock)))
        names.push_back (record.first);

    return names;
}

std::vector<std::string> ResourceBundle::getDirectoryNames (const std::string& folderPath) const
{
    std::vector<std::string> names;

    for (const auto& record : readDirectoryRecords (findDirectory (folderPath, rootBlock)))
        names.push_back (record.first);

    return names;
}

void ResourceBundle::dump() const { dumpDirectory (rootBlock, 0); }

void ResourceBundle::dumpDirectory (std::uint32_t block, int depth) const
{
    if (depth > maximumDumpDepth)
        return;

    // Each level indents by two spaces. Files are listed before folders, and each folder recurses
    // one level deeper.
    const std::string indent (static_cast<size_t> (depth) * 2, ' ');

    for (const auto& [name, data] : readFileRecords (block))
        std::cout << indent << "(file) " << name << " " << data.size << "\n";

    for (const auto& [name, offset] : readDirectoryRecords (block))
    {
        std::cout << indent << "(dir) " << name << " " << offset << "\n";
        dumpDirectory (offset, depth + 1);
    }
}
