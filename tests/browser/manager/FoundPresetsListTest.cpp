/*
 * Tests the found-presets pane of the preset manager page: delete confirmations and failures,
 * favourites, the context menu, the default preset, pending selection, view switching and
 * scrolling to a pending preset. Each test either searches a temporary Library through the page's
 * finder or stops the finder and appends descriptors to the found list directly, then acts through
 * synthesized input or the pane's methods. Local helpers wait for a modal alert, press one of its
 * buttons with mouse events sent to its peer, read its message and list a menu's item IDs.
 */
#include "tests/browser/manager/ManagerTestSupport.h"

#include "browser/views/SortedPresets.h"
#include "storage/settings/Settings.h"
#include "tests/toolkit/GuiTestSupport.h"

using namespace managertest;

namespace
{
/** The alert the pane opened, once it is on screen. */
juce::AlertWindow* waitForAlert()
{
    // The lambda reassigns on every poll, so this returns null when no AlertWindow becomes modal
    // before pumpUntil gives up; callers assert on that.
    juce::AlertWindow* alert = nullptr;
    pumpUntil ([&] {
        alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return alert != nullptr;
    });
    return alert;
}

/** Presses the alert's button with this text with the real mouse. */
void answer (juce::AlertWindow& alert, const juce::String& buttonText)
{
    for (auto* child : alert.getChildren())
    {
        // Looks for the first text button whose text matches exactly.
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == buttonText)
        {
            auto* peer = alert.getPeer();
            ASSERT_NE (peer, nullptr);
            // The button's centre in alert coordinates, which is what the alert's peer expects.
            const auto at = alert.getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat();
            const auto time = juce::Time::currentTimeMillis();
            const juce::ModifierKeys down (juce::ModifierKeys::leftButtonModifier);
            // Move, press and release with rising timestamps, sent through the peer so the click
            // takes the normal mouse path into the button.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, down, 0.0f, 0.0f, time + 1);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 2);
            // Waits until the alert has gone, then pumps so the pane's response to the answer has
            // run.
            pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
            widgettest::pump (30);
            return;
        }
    }

    // Reached only when no child button has the text.
    ADD_FAILURE() << "no button " << buttonText;
}

/** The alert's message: its accessible description is its title, ". " and the message. */
juce::String messageOf (juce::AlertWindow& alert)
{
    // For a description "Delete. Are you sure?" with name "Delete", this returns "Are you sure?".
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

std::vector<int> itemIds (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    // Separators are skipped so the IDs compare as a plain list.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            ids.push_back (it.getItem().itemID);
    return ids;
}
} // namespace

TEST_F (ManagerTest, DeleteAsksFirstAndNoKeepsThePreset)
{
    Library library (*core);
    const auto url = library.add ("Qxgone Soon", "Ann", 0.25);

    open();
    searchFor ("qxgone", 1);
    clickRow (0);
    ASSERT_TRUE (widgettest::focusOn (table()));
    // Delete on the focused table asks before removing the selected preset.
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));

    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (messageOf (*alert), "Are you sure you want to remove the selected preset?");
    // Answering No keeps both the file and its row.
    answer (*alert, "No");
    EXPECT_TRUE (library.fileOf (url).existsAsFile());
    EXPECT_EQ (found().size(), 1);

    // The row is clicked again to bring back the selection and focus before the second Delete.
    clickRow (0);
    ASSERT_TRUE (widgettest::focusOn (table()));
    window->key (juce::KeyPress (juce::KeyPress::deleteKey));
    alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    answer (*alert, "Yes");
    EXPECT_FALSE (library.fileOf (url).existsAsFile());
    EXPECT_EQ (found().size(), 0);
}

TEST_F (ManagerTest, DeletingSeveralPresetsAsksInThePluralAndHidesFactoryPresets)
{
    Library library (*core);
    const auto user = library.add ("Zed", "Ann", 0.25);
    // The favourites setting is a comma-separated list holding the factory and the user preset.
    settings().setValue ("Favourites", "[Fact]/3," + user);

    open();
    // The page lists the factory bank it opened on; these presets are the only ones listed.
    page->getFinder().stop();
    PresetDescriptor factory;
    factory.url = "[Fact]/3";
    factory.folderUrl = "[Fact]";
    factory.name = "Factory Three";
    factory.kind = PresetDescriptor::factoryPreset;
    PresetDescriptor bankProgram;
    bankProgram.url = "[UsBk]/B/bank.xml/2";
    bankProgram.kind = PresetDescriptor::userBankProgram;
    bankProgram.inBank = true;
    PresetDescriptor userPreset;
    userPreset.url = user;
    userPreset.name = "Zed";
    userPreset.kind = PresetDescriptor::userPresetFile;

    found().append ({ factory, bankProgram, userPreset });
    // Appending alone does not notify; sendChange makes the pane show the new rows.
    found().sendChange();

    // Three presets of three kinds are passed, so the question is in the plural.
    pane().confirmDelete ({ factory, bankProgram, userPreset });
    auto* alert = waitForAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (messageOf (*alert), "Are you sure you want to remove the selected presets?");
    answer (*alert, "Yes");

    // A factory preset is removed by recording its URL as deleted in the settings, not by deleting
    // a file.
    EXPECT_TRUE (settings::getDeletedFactoryPresets (&settings()).contains ("[Fact]/3"));
    EXPECT_FALSE (library.fileOf (user).existsAsFile());
    // The bank program is passed over without a message; the other two leave the list and the
    // favourites.
    ASSERT_EQ (found().size(), 1) << "the bank program stays listed";
    EXPECT_EQ (found().getPreset (0).url, bankProgram.url);
    EXPECT_TRUE (page->getFavourites().isEmpty());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "no message about the bank program";
}

TEST_F (ManagerTest, APresetThatCannotBeDeletedStaysAndIsReported)
{
    Library library (*core, "Locked");
    const auto url = library.add ("Qxstuck", "Ann", 0.25);

    // Whether this user can delete from a folder that is not writable (an administrator can).
    const auto probeFile = library.folder.getChildFile ("probe");
    probeFile.create();
    library.folder.setReadOnly (true);
    const bool lockHolds = ! probeFile.deleteFile();
    library.folder.setReadOnly (false);

    if (! lockHolds)
        GTEST_SKIP() << "this user may delete files from a folder that is not writable";

    open();
    searchFor ("qxstuck", 1);
    // The folder is locked only around the delete and unlocked before any assertion, so an early
    // return cannot leave it read-only.
    library.folder.setReadOnly (true);
    pane().deletePresets ({ found().getPreset (0) });
    auto* alert = waitForAlert();
    library.folder.setReadOnly (false);

    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (library.fileOf (url).existsAsFile());
    // The message lists each file that could not be deleted on its own line.
    EXPECT_EQ (messageOf (*alert), "The following files could not be deleted:\nQxstuck.xml\n");
    EXPECT_EQ (found().size(), 1);
    answer (*alert, "OK");
}

TEST_F (ManagerTest, FavouritesWithCommasInNamesSurviveTheNextPage)
{
    // Commas in the folder and preset names check that stored favourites are not split on them.
    Library library (*core, "Qx Pads, warm");
    library.add ("Qxsoft, slow", "Ann", 0.25);
    library.add ("Qxsoft fast", "Bob", 0.5);
    library.add ("Qxsoft other", "Cy", 0.75);

    open();
    searchFor ("qxsoft", 3);

    // Two of three selected, one of them already a favourite.
    clickRow (0);
    const auto already = pane().getView().getSelected (0).url;
    page->getFavourites().add (already);
    click (table(), table().getRowPosition (1, true).getCentre(),
           juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    click (table(), table().getRowPosition (2, true).getCentre(),
           juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    ASSERT_EQ (pane().getView().getNumSelected(), 3);

    const auto& clicked = pane().getView().getSelected (2);
    // With one of the three selected presets already a favourite the first item is 3; once all are
    // favourites it becomes 4.
    EXPECT_EQ (itemIds (pane().createMenu (clicked)), (std::vector<int> { 3, 1, 2, 5 }));
    pane().menuItemChosen (FoundPresetsList::addToFavouritesItem, clicked);
    // Adding all three yields three favourites, so the one already there is not added twice.
    EXPECT_EQ (page->getFavourites().size(), 3);
    EXPECT_EQ (itemIds (pane().createMenu (clicked)), (std::vector<int> { 4, 1, 2, 5 }));

    // Destroying the page is what the stored list is read after; the URL with commas comes back
    // whole.
    page.reset();
    const auto stored = settings::getFavourites (&settings());
    ASSERT_EQ (stored.size(), 3);
    EXPECT_TRUE (stored.contains ("[User]/Qx Pads, warm/Qxsoft, slow.xml"));

    // A new page reads the three favourites back from the settings.
    open();
    EXPECT_EQ (page->getFavourites().size(), 3);
    EXPECT_TRUE (page->getFavourites().contains ("[User]/Qx Pads, warm/Qxsoft, slow.xml"));
}

TEST_F (ManagerTest, MenuOffersWhatEachPresetAllowsAndSetsTheDefaultPreset)
{
    open();
    PresetDescriptor factory;
    factory.url = "[Fact]/7";
    factory.kind = PresetDescriptor::factoryPreset;
    PresetDescriptor bankProgram;
    bankProgram.url = "[UsBk]/B/bank.xml/2";
    bankProgram.kind = PresetDescriptor::userBankProgram;
    bankProgram.inBank = true;

    EXPECT_EQ (itemIds (pane().createMenu (factory)), (std::vector<int> { 3, 1, 2 })) << "no Show Directory";
    EXPECT_EQ (itemIds (pane().createMenu (bankProgram)), (std::vector<int> { 3, 1 })) << "no Delete";

    pane().menuItemChosen (FoundPresetsList::setAsDefaultItem, factory);
    EXPECT_EQ (settings().getValue ("DefaultPreset"), "[Fact]/7");

    // A dismissed menu changes nothing.
    pane().menuItemChosen (0, bankProgram);
    EXPECT_EQ (settings().getValue ("DefaultPreset"), "[Fact]/7");
}

TEST_F (ManagerTest, RightClickOpensTheMenuAndChoosingAddsAFavourite)
{
    Library library (*core);
    library.add ("Qxonly", "Ann", 0.25);

    open();
    searchFor ("qxonly", 1);
    clickRow (0);
    // Row centre in window coordinates for move, right press and release.
    const auto at = window->getLocalPoint (&table(), table().getRowPosition (0, true).getCentre());
    window->mouse (at, {});
    window->mouse (at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    window->mouse (at, {});

    // dismissAllActiveMenus returns true only while a menu is open, so the wait proves the right
    // click opened one and then closes it.
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); })) << "no menu opened";
    widgettest::pump (50);
    EXPECT_TRUE (page->getFavourites().isEmpty()) << "a dismissed menu adds nothing";
    // The one load is from clickRow; the right click and dismissed menu add none.
    EXPECT_EQ (host->loads.size(), 1u) << "a right click auditions nothing more";
}

TEST_F (ManagerTest, APendingPresetIsSelectedWhenTheFinderDeliversItUnlessTheUserChoseAnother)
{
    Library library (*core);
    const auto current = library.add ("Current", "Qxann", 0.25);
    const auto other = library.add ("Other", "Qxbob", 0.5);
    // Loading a preset first gives the page a pending URL to select when the finder delivers it.
    ASSERT_TRUE (static_cast<PresetLoader&> (*core).loadPreset (current));

    open();
    ASSERT_TRUE (pane().getPendingUrl().has_value());
    searchFor ("qxann", 1);
    ASSERT_EQ (pane().getView().getNumSelected(), 1);
    EXPECT_EQ (pane().getView().getSelected (0).url, current);
    EXPECT_FALSE (pane().getPendingUrl().has_value());
    // The pending preset is selected without loading it again.
    EXPECT_TRUE (host->loads.empty()) << "selected quietly: no audition";

    // The user picks another preset before the finder delivers the pending one.
    page.reset();
    open();
    page->getFinder().findInFolder (library.folderUrl);
    ASSERT_TRUE (pumpUntilFound (2));
    // A URL not among the found presets, waiting as pending; the user's click below must replace
    // it.
    pane().selectUrl ("[User]/none.xml");
    searchFor ("qxbob", 1);
    clickRow (0);
    EXPECT_FALSE (pane().getPendingUrl().has_value());
    EXPECT_EQ (pane().getView().getSelected (0).url, other);
}

TEST_F (ManagerTest, SwitchingGridAndListKeepsTheSelection)
{
    Library library (*core);
    library.add ("One", "Qxann", 0.25);
    library.add ("Two", "Qxann", 0.5);

    open();
    searchFor ("qxann", 2);
    clickRow (1);
    const auto url = pane().getView().getSelected (0).url;
    // View mode 0 shows the grid and 1 the list; the selected URL must carry across both switches.
    page->getUiState().setViewMode (0);
    EXPECT_FALSE (pane().isShowingList());
    ASSERT_EQ (pane().getView().getNumSelected(), 1);
    EXPECT_EQ (pane().getView().getSelected (0).url, url);
    page->getUiState().setViewMode (1);
    EXPECT_TRUE (pane().isShowingList());
    EXPECT_EQ (pane().getView().getSelected (0).url, url);
}

TEST_F (ManagerTest, APendingPresetFarDownTheSortedListIsScrolledIntoView)
{
    open();
    std::vector<PresetDescriptor> batch;

    // Delivered in the reverse of the name order, so the found position and the row differ.
    for (int i = 199; i >= 0; --i)
    {
        PresetDescriptor d;
        d.name = "Qxrow " + juce::String (i).paddedLeft ('0', 3);
        d.url = "[User]/Rows/" + d.name + ".xml";
        d.kind = PresetDescriptor::userPresetFile;
        batch.push_back (d);
    }

    const juce::String wanted = "[User]/Rows/Qxrow 003.xml";
    found().append (batch);
    found().sendChange();
    widgettest::pump (20);

    // Sorted by name with a real click on the column title: the wanted preset, found last but
    // three, is now in the fourth row.
    auto& header = table().getHeader();
    click (header, header.getColumnPosition (header.getIndexOfColumnId (SortedPresets::byName, true)).getCentre());
    widgettest::pump (50);
    // Scrolling to the last row puts the wanted row off screen, so selecting it must scroll back.
    table().scrollToEnsureRowIsOnscreen (found().size() - 1);
    widgettest::pump (20);

    pane().selectUrl (wanted);
    widgettest::pump (50);

    ASSERT_EQ (pane().getView().getNumSelected(), 1);
    EXPECT_EQ (pane().getView().getSelected (0).url, wanted);
    const int row = table().getSelectedRow();
    ASSERT_GE (row, 0);
    EXPECT_NE (row, 196) << "the list is sorted by name";
    // The first and last visible rows, read just below the header and just above the bottom edge.
    const int firstShown = table().getRowContainingPosition (1, table().getHeaderHeight() + 1);
    const int lastShown = table().getRowContainingPosition (1, table().getHeight() - 2);
    EXPECT_TRUE (firstShown <= row && row <= lastShown)
        << "row " << row << ", shown " << firstShown << " to " << lastShown;
}
