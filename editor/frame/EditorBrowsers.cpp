/*
 * Keeps the process-wide browser maker in a function-local atomic, made on first use, so any
 * thread may set or read it.
 */
#include "editor/frame/EditorBrowsers.h"

#include <atomic>

namespace
{
std::atomic<EditorBrowsers::Maker>& makerSlot() noexcept
{
    static std::atomic<EditorBrowsers::Maker> slot { nullptr };
    return slot;
}
} // namespace

void EditorBrowsers::setMaker (Maker maker) noexcept { makerSlot().store (maker); }

EditorBrowsers::Maker EditorBrowsers::getMaker() noexcept { return makerSlot().load(); }
