#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/** The bytes of one packaged file; they live as long as the package they point into. */
struct ResourceData
{
    std::uint32_t size = 0;
    const std::uint8_t* data = nullptr;
};

/** One resource package in memory: magic "qWxZ", version 1, then the root directory block at
    byte 8. Does not own the bytes. Immutable, so lookups from several threads need no lock.
    Every read is checked against the package's size: a damaged package throws instead of reading
    past its end. */
class ResourceBundle
{
public:
    /** Checks the header; throws std::runtime_error for a package that is too short, has the wrong
        magic or another version. */
    ResourceBundle (std::uint32_t size, const std::uint8_t* bytes);

    /** The offset of the directory block reached by walking the path's folders from the given
        block; the walk stops at the first segment that names no folder. */
    std::uint32_t findDirectory (const std::string& path, std::uint32_t block) const;

    /** Sub-folder names to their block offsets; the first of two equal names counts. */
    std::map<std::string, std::uint32_t> readDirectoryRecords (std::uint32_t block) const;

    /** File names to their bytes; the first of two equal names counts. */
    std::map<std::string, ResourceData> readFileRecords (std::uint32_t block) const;

    /** Throws std::runtime_error "Could not find file " + the path's last segment when missing. */
    ResourceData getFile (const std::string& path) const;

    bool exists (const std::string& path) const;

    /** Names of the files, or of the sub-folders, of the folder the path leads to, in byte order. */
    std::vector<std::string> getFileNames (const std::string& folderPath) const;
    std::vector<std::string> getDirectoryNames (const std::string& folderPath) const;

    /** Lists the package on standard output. */
    void dump() const;
    void dumpDirectory (std::uint32_t block, int depth) const;

    static constexpr std::uint32_t magic = 0x5A785771; // "qWxZ" read little-endian
    static constexpr std::uint32_t version = 1;
    static constexpr std::uint32_t rootBlock = 8;

private:
    std::uint32_t readWord (std::uint32_t offset) const;
    std::string readName (std::uint32_t offset, std::uint32_t length) const;
    std::uint32_t skipSubDirectoryRecords (std::uint32_t block) const;

    const std::uint32_t size;
    const std::uint8_t* const bytes;
};
