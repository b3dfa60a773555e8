#pragma once

/** Constants shared by the translation units of PluginCore; not part of its interface. */
namespace plugincore
{
/** Samples per engine call when the host gives no block size of its own. */
constexpr int defaultSubBlockSize = 128;
} // namespace plugincore
