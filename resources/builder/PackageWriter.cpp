/*
 * Builds a resource package image in memory from path-and-bytes entries. add splits each path into
 * a tree of Folder nodes kept in NameOrder, and collect lists those folders depth first.
 * writePackage makes two passes over that list: the first gives every directory block and every
 * file its byte offset, and the second emits the blocks and then the zero-padded file data.
 * Folders hold pointers to the entries' byte vectors, so the entries must outlive the tree.
 */
#include "resources/builder/PackageWriter.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace
{
// Orders names by their lower-cased form and only breaks ties by raw bytes, so "A" and "a" remain
// distinct keys: "alpha" < "Beta" < "beta".
struct NameOrder
{
    bool operator() (const std::string& a, const std::string& b) const
    {
        const auto lower = [] (const std::string& s) {
            std::string result (s);
            std::transform (result.begin(), result.end(), result.begin(),
                            [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
            return result;
        };

        const auto la = lower (a);
        const auto lb = lower (b);
        return la != lb ? la < lb : a < b;
    }
};

struct Folder
{
    std::map<std::string, std::unique_ptr<Folder>, NameOrder> folders;
    std::map<std::string, const std::vector<std::uint8_t>*, NameOrder> files;
    std::uint32_t blockOffset = 0;

    // The size of the block writePackage emits for this folder. The 8 covers the two zero words
    // that end the folder and file lists. Each folder record is a 4-byte length, the name and a
    // 4-byte block offset. Each file record is a length, the name, a size and a data offset. A
    // folder with sub-folder "img" and file "a.png" takes 8 + 11 + 17 = 36 bytes. This must match
    // the writing loop exactly, or every later offset shifts.
    std::uint32_t blockSize() const
    {
        std::size_t bytes = 8;

        for (const auto& f : folders)
            bytes += 8 + f.first.size();

        for (const auto& f : files)
            bytes += 12 + f.first.size();

        return static_cast<std::uint32_t> (bytes);
    }
};

// Walks the path one "/"-separated segment at a time and creates missing folders on the way. An
// empty segment, as in "", "/a", "a//b" or "a/", throws. The last segment becomes a file and is
// refused when it already names a file or folder here. A middle segment is refused when it names a
// file.
void add (Folder& root, const PackageEntry& entry)
{
    Folder* folder = &root;
    std::size_t start = 0;

    for (;;)
    {
        const auto slash = entry.path.find ('/', start);
        const auto name = entry.path.substr (start, slash == std::string::npos ? std::string::npos : slash - start);

        if (name.empty())
            throw std::invalid_argument ("Empty name in package path \"" + entry.path + "\"");

        if (slash == std::string::npos)
        {
            if (folder->folders.count (name) != 0 || ! folder->files.emplace (name, &entry.data).second)
                throw std::invalid_argument ("Package path given twice or used as a folder: \"" + entry.path + "\"");

            return;
        }

        if (folder->files.count (name) != 0)
            throw std::invalid_argument ("Package path uses a file as a folder: \"" + entry.path + "\"");

        // operator[] inserts a null pointer for a new name, which the next step fills.
        auto& child = folder->folders[name];

        if (child == nullptr)
            child = std::make_unique<Folder>();

        folder = child.get();
        start = slash + 1;
    }
}

// Pre-order: each folder comes before its sub-folders, and siblings follow NameOrder. The root is
// first, so its block lands at byte 8.
void collect (Folder& folder, std::vector<Folder*>& order)
{
    order.push_back (&folder);

    for (auto& f : folder.folders)
        collect (*f.second, order);
}

// Appends the value as 32 bits, least significant byte first.
void putWord (std::vector<std::uint8_t>& out, std::size_t value)
{
    if (value > 0xffffffffu)
        throw std::invalid_argument ("Package larger than 4 GiB");

    for (int shift = 0; shift < 32; shift += 8)
        out.push_back (static_cast<std::uint8_t> ((value >> shift) & 0xff));
}

// Names are length-prefixed and have no terminator.
void putName (std::vector<std::uint8_t>& out, const std::string& name)
{
    putWord (out, name.size());

    for (const auto c : name)
        out.push_back (static_cast<std::uint8_t> (c));
}

// Rounds up to a multiple of 16: 17 becomes 32, and 32 stays 32.
std::size_t alignTo16 (std::size_t offset) { return (offset + 15) & ~static_cast<std::size_t> (15); }
} // namespace

std::vector<std::uint8_t> writePackage (const std::vector<PackageEntry>& entries)
{
    Folder root;

    for (const auto& entry : entries)
        add (root, entry);

    std::vector<Folder*> folders;
    collect (root, folders);

    // Bytes 0 to 7 hold the magic and the version word.
    std::size_t offset = 8;

    for (auto* folder : folders)
    {
        folder->blockOffset = static_cast<std::uint32_t> (offset);
        offset += folder->blockSize();
    }

    // Data offsets, in the order the directory lists the files.
    std::vector<std::pair<std::size_t, const std::vector<std::uint8_t>*>> data;
    // Keyed by each entry's own byte vector, which is distinct per file, so the directory pass can
    // find each file's offset.
    std::map<const std::vector<std::uint8_t>*, std::size_t> dataOffsets;

    for (auto* folder : folders)
    {
        for (const auto& file : folder->files)
        {
            // Example: a root holding only a 3-byte file "a" has a 21-byte block at 8. The offset
            // 29 rounds up to 32, and the package ends at 35.
            offset = alignTo16 (offset);
            data.emplace_back (offset, file.second);
            dataOffsets[file.second] = offset;
            offset += file.second->size();
        }
    }

    std::vector<std::uint8_t> out;
    // offset now equals the final size.
    out.reserve (offset);
    for (const auto c : { 'q', 'W', 'x', 'Z' })
        out.push_back (static_cast<std::uint8_t> (c));

    putWord (out, 1);

    for (auto* folder : folders)
    {
        for (const auto& f : folder->folders)
        {
            putName (out, f.first);
            putWord (out, f.second->blockOffset);
        }

        // Ends the folder records; the second zero word below ends the file records.
        putWord (out, 0);

        for (const auto& f : folder->files)
        {
            putName (out, f.first);
            putWord (out, f.second->size());
            putWord (out, dataOffsets.at (f.second));
        }

        putWord (out, 0);
    }

    for (const auto& [start, bytes] : data)
    {
        // Pads with zeros up to the file's start. The data comes in rising offset order, and the
        // directory bytes total exactly the first computed offset, so start is never below the
        // current size.
        out.resize (start, 0);
        std::copy (bytes->begin(), bytes->end(), std::back_inserter (out));
    }

    return out;
}
