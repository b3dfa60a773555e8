#pragma once

/** Names that locate the product's files and mark what it writes. */
namespace product
{
inline constexpr const char* name = "Pellin2";
inline constexpr const char* vendor = "Varnik";
inline constexpr const char* version = "2.4.1";
} // namespace product
