#include "core/util/Broadcaster.h"
#include "storage/finder/Batch.h"
#include "storage/finder/Presets.h"
#include "tests/browser/manager/ManagerTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <algorithm>

using namespace managertest;

namespace
{
/** Follows the found list through every change the page's views are told of: how many presets
    each change added. The finder appends under the message manager lock, so each change is one
    stretch of work during which the message thread waits; the views rebuild in the same change,
    on the same lock. [called on the finder thread under the lock, or on the message thread] */
class DeliveryProbe : private Broadcaster::Listener
{
public:
    explicit DeliveryProbe (presetfinder::Presets& list) : presets (list), lastSize (list.size())
    {
        presets.addListener (this);
    }

    ~DeliveryProbe() override { presets.removeListener (this); }

    DeliveryProbe (const DeliveryProbe&) = delete;
    DeliveryProbe& operator= (const DeliveryProbe&) = delete;

    /** Starts a new count, from the list as it is now. */
    void reset()
    {
        lastSize = presets.size();
        largestAddition = additions = 0;
    }

    int largestAddition = 0;
    int additions = 0;

private:
    void changed (Broadcaster*) override
    {
        const auto size = presets.size();

        if (size > lastSize)
        {
            largestAddition = std::max (largestAddition, size - lastSize);
            ++additions;
        }

        lastSize = size;
    }

    presetfinder::Presets& presets;
    int lastSize;
};

constexpr int libraryPresets = 5000;
constexpr int batchCapacity = static_cast<int> (presetfinder::Batch::defaultCapacity);

/** The fewest deliveries in which batches of at most the capacity bring this many presets. */
constexpr int fewestDeliveries (int presets) { return (presets + batchCapacity - 1) / batchCapacity; }
} // namespace

// How long each stretch takes is measured by bench/browser (PresetListBench); here the work of
// each stretch is held: one batch of at most batchCapacity presets per change, however large the
// library, and every change is announced to the views while the search goes on.
TEST_F (ManagerTest, AFiveThousandPresetLibraryOpensAndFiltersWithoutBlockingTheMessageThread)
{
    Library library (*core, "Big");
    int matching = 0;

    for (int i = 0; i < libraryPresets; ++i)
    {
        const auto name = "Qxp " + juce::String (i).paddedLeft ('0', 4);
        library.add (name, i % 3 == 0 ? "Ann" : "Bob", (i % 100) / 100.0, true);

        if (name.contains ("17"))
            ++matching;
    }

    // Opening: the page itself, then the folder's presets delivered by the finder.
    open();
    DeliveryProbe probe (found());
    page->getFinder().findInFolder (library.folderUrl);
    probe.reset();
    ASSERT_TRUE (pumpUntilFound (libraryPresets));
    EXPECT_LE (probe.largestAddition, batchCapacity) << "listing the folder";
    EXPECT_GE (probe.additions, fewestDeliveries (libraryPresets)) << "listing the folder";

    // Filtering: the user types, presses Return and keeps typing while results arrive.
    auto& field = page->getSearch()->getEditor();
    ASSERT_TRUE (widgettest::focusOn (field));
    probe.reset();
    type ("qxp 17");
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    type (" ");
    ASSERT_TRUE (pumpUntilFound (matching));
    EXPECT_LE (probe.largestAddition, batchCapacity) << "filtering";
    EXPECT_GE (probe.additions, fewestDeliveries (matching)) << "filtering";

    // Back to the whole library with a search every preset matches.
    field.selectAll();
    probe.reset();
    type ("qxp");
    window->key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntilFound (libraryPresets));
    EXPECT_LE (probe.largestAddition, batchCapacity) << "widening to all";
    EXPECT_GE (probe.additions, fewestDeliveries (libraryPresets)) << "widening to all";
}
