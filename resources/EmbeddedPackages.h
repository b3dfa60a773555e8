#pragma once

#include <vector>

/** One resource package linked into the binary as read-only data. */
struct EmbeddedPackage
{
    const char* fileName; // such as "plugin.rsq"
    const unsigned char* start;
    const unsigned char* end;
};

/** The packages of this binary in the order "framework.rsq", "plugin.rsq", "linux32.rsq". */
std::vector<EmbeddedPackage> getEmbeddedPackages();
