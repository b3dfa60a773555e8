#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Hand-made package bytes for reader tests, independent of the project's package writer. */
class PackageBytes
{
public:
    void word (std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back (static_cast<std::uint8_t> ((value >> shift) & 0xff));
    }

    void text (const std::string& s) { bytes.insert (bytes.end(), s.begin(), s.end()); }

    void name (const std::string& s)
    {
        word (static_cast<std::uint32_t> (s.size()));
        text (s);
    }

    /** Reserves a word to be filled in later; returns its position. */
    size_t placeholder()
    {
        word (0);
        return bytes.size() - 4;
    }

    void patch (size_t position, size_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[position + i] = static_cast<std::uint8_t> ((value >> (8 * i)) & 0xff);
    }

    size_t size() const { return bytes.size(); }
    std::uint32_t size32() const { return static_cast<std::uint32_t> (bytes.size()); }
    const std::uint8_t* data() const { return bytes.data(); }

    std::vector<std::uint8_t> bytes;
};

/** A package with one folder level: root files "b.txt" (twice, the first counts) and "A.txt", and
    the folder "sub" holding "x.svg" and the folder "deeper" holding "y.svg". */
inline PackageBytes makeNestedPackage()
{
    PackageBytes p;
    p.text ("qWxZ");
    p.word (1);

    // root block at 8
    p.name ("sub");
    const auto subOffset = p.placeholder();
    p.word (0);
    p.name ("b.txt");
    p.word (3);
    const auto b1 = p.placeholder();
    p.name ("A.txt");
    p.word (2);
    const auto a = p.placeholder();
    p.name ("b.txt");
    p.word (1);
    const auto b2 = p.placeholder();
    p.word (0);

    p.patch (subOffset, p.size());
    p.name ("deeper");
    const auto deeperOffset = p.placeholder();
    p.word (0);
    p.name ("x.svg");
    p.word (4);
    const auto x = p.placeholder();
    p.word (0);

    p.patch (deeperOffset, p.size());
    p.word (0);
    p.name ("y.svg");
    p.word (1);
    const auto y = p.placeholder();
    p.word (0);

    p.patch (b1, p.size());
    p.text ("bbb");
    p.patch (a, p.size());
    p.text ("aa");
    p.patch (b2, p.size());
    p.text ("B");
    p.patch (x, p.size());
    p.text ("xxxx");
    p.patch (y, p.size());
    p.text ("y");
    return p;
}

/** A root-only package holding one file with the given name and contents. */
inline PackageBytes makeSingleFilePackage (const std::string& fileName, const std::string& contents,
                                           std::uint32_t version = 1)
{
    PackageBytes p;
    p.text ("qWxZ");
    p.word (version);
    p.word (0);
    p.name (fileName);
    p.word (static_cast<std::uint32_t> (contents.size()));
    const auto offset = p.placeholder();
    p.word (0);
    p.patch (offset, p.size());
    p.text (contents);
    return p;
}
