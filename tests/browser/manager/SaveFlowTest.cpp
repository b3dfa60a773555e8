/*
 * Tests the whole save flow of the manager page: name checks, the replace question, write
 * failures, and how the document, its modified flag and the recents change. SaveFlowTest adds
 * three things to the fixture: a recording look-and-feel that captures each alert's title, message
 * and icon; a Library folder "Ambient" under the user presets folder; and FolderPanes whose
 * selected folder each test sets. Tests open a save page with openSave and answer alerts by mouse
 * or by key. They then compare directory contents, document snapshots and Details from before and
 * after, which shows exactly what was or was not written.
 */
#include "tests/browser/manager/ManagerTestSupport.h"

#include "storage/presets/RecentPresets.h"
#include "tests/editor/dialogs/DialogTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

using namespace managertest;

namespace
{
// These texts are compared word for word with the messages of the recorded alerts.
constexpr const char* cannotWrite = "Preset could not be saved because Pellin2 cannot write to the specified file.";
constexpr const char* replaceQuestion = "The specified file already exists. Do you want to replace it?";

/** Panes whose folder tree has the given node selected; they show the page's preset pane. */
class FolderPanes : public PresetManagerPanes
{
public:
    // The page's preset pane is placed inside area; the selected folder is whatever the test
    // stores in folder, and the remaining overrides do nothing.
    juce::Component& getComponent() override { return area; }
    juce::String getSelectedFolderUrl() const override { return folder; }
    void openStartFolder (const juce::String&) override {}
    void scrollSelectedFolderIntoView() override {}
    void propertiesChanged() override {}
    // No program list, so these panes act only as a folder tree.
    MidiProgramLinks* getProgramList() override { return nullptr; }

    juce::Component area;
    juce::String folder;
};

/** The texts a document carries besides its values. */
struct Details
{
    // The five attribute texts besides the parameter values; a failed save must leave all of them
    // unchanged.
    juce::String name, author, tags, notes, path;

    static Details of (PluginCore& core)
    {
        auto& a = core.getDocumentState().getAttributes();
        return { a.getName(), a.getAuthor(), a.getTags(), a.getNotes(), a.getPath() };
    }

    // Two Details are equal only when all five texts match exactly, blanks included.
    bool operator== (const Details& o) const
    {
        return name == o.name && author == o.author && tags == o.tags && notes == o.notes && path == o.path;
    }
};

std::ostream& operator<< (std::ostream& os, const Details& d)
{
    // Lets gtest print a Details in failure messages, with its fields separated by bars.
    return os << "[" << d.name << "|" << d.author << "|" << d.tags << "|" << d.notes << "|" << d.path << "]";
}

/** Every file below the folder with its content, to see that nothing was written. */
juce::StringArray contentsOf (const juce::File& folder)
{
    juce::StringArray all;

    // Walks the folder recursively, recording each entry as its relative path, "=", then its
    // content, so any new, removed or rewritten file changes the list.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        all.add (entry.getFile().getRelativePathFrom (folder) + "=" + entry.getFile().loadFileAsString());

    // Sorting removes any dependence on the order in which the iterator returns entries.
    all.sort (false);
    return all;
}

struct SaveFlowTest : ManagerTest
{
    void SetUp() override
    {
        // The base SetUp runs first because the Library and the data folder both need the core it
        // creates.
        ManagerTest::SetUp();
        look = &dialogtest::RecordingLookAndFeel::install();
        library = std::make_unique<Library> (*core, "Ambient");
        presetsFolder = juce::File (core->getFileSystem().getDataFolder ("Presets"));
    }

    void TearDown() override
    {
        // Open alerts are closed and the library is released before the base TearDown, while the
        // core they use still exists.
        dialogtest::closeEverything();
        library.reset();
        ManagerTest::TearDown();
    }

    /** A new save page whose tree has the folder selected, with the form filled in. */
    PresetManagerComponent& openSave (const juce::String& folder, const juce::String& name,
                                      const juce::String& author = "Ann", const juce::String& tags = "Pad,Echo",
                                      const juce::String& notes = "soft")
    {
        // Deleting the old page reports a cancel, so the results are cleared after it and before
        // the new page opens.
        page.reset();
        frame->results.clear();
        open (PresetManagerComponent::saveMode);
        auto owned = std::make_unique<FolderPanes>();
        panes = owned.get();
        panes->folder = folder;
        page->setPanes (std::move (owned));
        // As with the program panes, the page's preset pane is shown inside the panes' area, with
        // 250 pixels left free on the right.
        panes->area.addAndMakeVisible (pane());
        pane().setBounds (panes->area.getLocalBounds().withTrimmedRight (250));
        fill (name, author, tags, notes);
        return *page;
    }

    void fill (const juce::String& name, const juce::String& author, const juce::String& tags,
               const juce::String& notes)
    {
        auto texts = page->getPropertyTexts();
        texts.name = name;
        texts.author = author;
        texts.tags = tags;
        texts.notes = notes;
        page->setPropertyTexts (texts);
        // The OK state is worked out again after the texts change, as the tests do after every
        // input they change.
        page->updateOkButton();
    }

    /** Return typed into the page, as when no field of the form takes it. */
    void pressReturn()
    {
        ASSERT_TRUE (widgettest::focusOn (*page));
        window->key (juce::KeyPress (juce::KeyPress::returnKey));
        widgettest::pump (20);
    }

    /** The alert now on screen, checked for the product's title, the icon and the message. */
    juce::AlertWindow* expectAlert (const juce::String& message, juce::MessageBoxIconType icon)
    {
        auto* alert = dialogtest::waitForAlert();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // pointer; a missing alert is reported and null is returned.
        EXPECT_NE (alert, nullptr) << "no alert for: " << message;

        if (alert == nullptr)
            return nullptr;

        EXPECT_EQ (alert->getName(), "Pellin2");
        // The recorded alert is checked only when one exists, so an empty record fails once and
        // does not also index past the end.
        EXPECT_FALSE (look->alerts.empty());

        if (! look->alerts.empty())
        {
            const auto& made = look->alerts.back();
            EXPECT_EQ (made.title, "Pellin2");
            EXPECT_EQ (made.message, message);
            EXPECT_EQ (made.icon, icon);
        }

        return alert;
    }

    /** Presses the alert's button with this text with the real mouse, once the alert is on screen
        and laid out so that the button is what its window finds under the pointer. */
    void clickButton (juce::AlertWindow& alert, const juce::String& text)
    {
        for (auto* child : alert.getChildren())
        {
            // The button is found among the alert's children by its text; when no child matches,
            // the loop ends and the failure below is added.
            if (auto* button = dynamic_cast<juce::TextButton*> (child);
                button != nullptr && button->getButtonText() == text)
            {
                ASSERT_TRUE (waitUntilClickable (*button)) << "\"" << text << "\" never came on screen";
                // The button's centre is changed into alert coordinates because the click is given
                // to the alert.
                const auto at = alert.getLocalPoint (button, button->getLocalBounds().getCentre());
                dialogtest::clickOn (alert, at);
                // The loop is pumped until this alert is no longer the current one, then a little
                // more, so the answer's effects have happened before the test checks them.
                pumpUntil ([&] { return dialogtest::currentAlert() != &alert; });
                widgettest::pump (30);
                return;
            }
        }

        ADD_FAILURE() << "no button " << text;
    }

    /** Answers the alert on top by its key: Return for "Yes" or "OK", Escape for "No". */
    void answerByKey (bool yes)
    {
        auto* alert = dialogtest::waitForAlert();
        ASSERT_NE (alert, nullptr);
        dialogtest::press (*alert, juce::KeyPress (yes ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        pumpUntil ([&] { return dialogtest::currentAlert() != alert; });
        widgettest::pump (30);
    }

    bool noAlertShows()
    {
        // The loop is pumped long enough for an asynchronously posted alert to appear before the
        // test decides that none came.
        widgettest::pump (150);
        return dialogtest::currentAlert() == nullptr;
    }

    std::unique_ptr<juce::XmlElement> written (const juce::String& fileName)
    {
        // Parses the named file in the library folder; the result is null when the file is missing
        // or not valid XML.
        return juce::parseXML (library->folder.getChildFile (fileName));
    }

    // Reads the core's modified flag directly, which is what a save is expected to clear.
    bool isModified() { return static_cast<ProcessCoreCallback&> (*core).getModifiedFlag()->isModified(); }

    /** An edit of the first parameter that makes the document modified (view selectors do not). */
    void editAValue()
    {
        auto& reader = static_cast<ParameterReader&> (*core);

        // Parameters are tried in order until one change sets the flag. Each value is flipped to
        // 0.9 when below 0.5 and to 0.1 otherwise, so it always changes: 0.3 becomes 0.9 and 0.7
        // becomes 0.1.
        for (int index = 0; index < reader.getNumParameters() && ! isModified(); ++index)
        {
            const auto value = reader.getValue (index);
            static_cast<ParameterChanger&> (*core).setValueNotifyingHost (index, value < 0.5f ? 0.9f : 0.1f);
        }

        widgettest::pump (20);
        // ASSERT inside this void helper only returns from it; the calling test continues with the
        // failure recorded.
        ASSERT_TRUE (isModified());
    }

    dialogtest::RecordingLookAndFeel* look = nullptr;
    std::unique_ptr<Library> library;
    juce::File presetsFolder;
    // Points into panes owned by the page; it stays valid only while that page lives.
    FolderPanes* panes = nullptr;
};
} // namespace

TEST_F (SaveFlowTest, TheNameGivesTheFileInTheChosenFolderAndTheFormIsSavedAsTyped)
{
    struct Case
    {
        const char* name;
        const char* url;
        const char* file;
    };
    // The url is the name with ".xml" added unless the name already ends in it, in any case:
    // "Pad.fxp" gives "Pad.fxp.xml", while "Pad.XML" stays as it is. Blanks in the name are kept.
    // The file on disk always ends in lower-case ".xml", so "Pad.XML" writes Pad.xml.
    const Case cases[] = {
        { "Pad", "[User]/Ambient/Pad.xml", "Pad.xml" },
        // The name keeps its own extension; the file is always ".xml".
        { "Pad.XML", "[User]/Ambient/Pad.XML", "Pad.xml" },
        { " Pad ", "[User]/Ambient/ Pad .xml", " Pad .xml" },
        { "Pad.fxp", "[User]/Ambient/Pad.fxp.xml", "Pad.fxp.xml" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder, so the check for exactly one file below holds for
        // every case.
        library->folder.deleteRecursively();
        library->folder.createDirectory();
        openSave ("[User]/Ambient", c.name, " Ann ", " soft , Pad ", "  two\nlines ");
        // The document is made modified first so that the save can be seen to clear the flag.
        editAValue();

        // The values the form would save are read before saving, and the text fields come back
        // untrimmed.
        const auto values = page->getSaveFormValues ("[User]/Ambient");
        EXPECT_EQ (values.getValue ("URL"), c.url);
        EXPECT_EQ (values.getValue ("Name"), c.name);
        EXPECT_EQ (values.getValue ("Author"), " Ann ");
        EXPECT_EQ (values.getValue ("Tags"), " soft , Pad ");
        EXPECT_EQ (values.getValue ("Notes"), "  two\nlines ");

        ASSERT_TRUE (page->getOkButton().isEnabled());
        clickCentre (page->getOkButton());
        EXPECT_TRUE (noAlertShows());
        EXPECT_EQ (frame->results, std::vector<bool> { true }) << "a written preset closes the page with OK";

        const auto xml = written (c.file);
        ASSERT_NE (xml, nullptr) << library->folder.getChildFile (c.file).getFullPathName();
        EXPECT_EQ (xml->getStringAttribute ("Name"), c.name) << "blanks are kept";
        EXPECT_EQ (xml->getStringAttribute ("Author"), " Ann ");
        EXPECT_EQ (xml->getStringAttribute ("Tags"), " soft , Pad ");
        EXPECT_EQ (xml->getStringAttribute ("Notes"), "  two\nlines ");
        EXPECT_EQ (library->folder.findChildFiles (juce::File::findFiles, false).size(), 1);

        // After saving, the document takes the form's texts and the new url, and the url becomes
        // the first recent preset.
        EXPECT_EQ (Details::of (*core), (Details { c.name, " Ann ", " soft , Pad ", "  two\nlines ", c.url }));
        EXPECT_FALSE (isModified());
        EXPECT_EQ (core->getRecentPresets().get (0), c.url);
    }
}

TEST_F (SaveFlowTest, EmptyAndInvalidNamesAreRefusedAndTheFormStaysOpen)
{
    struct Case
    {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        { "", "Please specify a name for this preset" },
        { "Pad/Lead", "This name cannot be used because it contains invalid letters." },
        { "Pad\\Lead", "This name cannot be used because it contains invalid letters." },
        { "/", "This name cannot be used because it contains invalid letters." },
        { "..", "This name cannot be used because it contains invalid letters." },
    };

    openSave ("[User]/Ambient", "");
    editAValue();
    // Snapshots of the document, its details and the preset files, taken once and checked against
    // after every refused name.
    const auto before = DocumentPicture::of (*core);
    const auto details = Details::of (*core);
    const auto files = contentsOf (presetsFolder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fill (c.name, "Ann", "Pad", "soft");
        // Return is used here instead of OK; each refused name raises a warning while the page
        // stays on screen behind it.
        pressReturn();
        auto* alert = expectAlert (c.message, juce::MessageBoxIconType::WarningIcon);
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (page->isShowing()) << "the page stays usable behind the notice";
        clickButton (*alert, "OK");

        EXPECT_TRUE (frame->results.empty());
        EXPECT_EQ (page->getPropertyTexts().name, c.name) << "the form keeps what was typed";
        // A refused name writes nothing and leaves the document and its texts exactly as they
        // were.
        EXPECT_EQ (contentsOf (presetsFolder), files);
        EXPECT_TRUE (DocumentPicture::of (*core) == before);
        EXPECT_EQ (Details::of (*core), details);
    }
}

TEST_F (SaveFlowTest, WithoutASelectedFolderNothingHappens)
{
    openSave ({}, "Pad");
    const auto files = contentsOf (presetsFolder);
    const auto details = Details::of (*core);
    // With no folder selected, OK is disabled, and Return then does nothing, with no alert, no
    // result and no file.
    EXPECT_FALSE (page->getOkButton().isEnabled());

    pressReturn();
    EXPECT_TRUE (noAlertShows());
    EXPECT_TRUE (frame->results.empty());
    EXPECT_EQ (contentsOf (presetsFolder), files);
    EXPECT_EQ (Details::of (*core), details);
}

TEST_F (SaveFlowTest, ReplacingAnExistingFileIsAskedFirst)
{
    library->add ("Pad", "Old", 0.1);
    const auto original = library->folder.getChildFile ("Pad.xml").loadFileAsString();

    // "Pad.XML" is tested and written as the file Pad.xml.
    openSave ("[User]/Ambient", "Pad.XML", "New");
    editAValue();
    const auto before = DocumentPicture::of (*core);
    const auto details = Details::of (*core);

    pressReturn();
    // An existing file with the same name, Pad.xml for "Pad.XML", brings the replace question
    // before anything is written.
    ASSERT_NE (expectAlert (replaceQuestion, juce::MessageBoxIconType::QuestionIcon), nullptr);
    EXPECT_EQ (library->folder.getChildFile ("Pad.xml").loadFileAsString(), original)
        << "nothing is written while the question is open";
    // Escape answers No: the old file stays as it was, no other file appears and the page stays
    // open.
    answerByKey (false);

    EXPECT_TRUE (noAlertShows());
    EXPECT_EQ (library->folder.getChildFile ("Pad.xml").loadFileAsString(), original);
    EXPECT_EQ (library->folder.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_TRUE (frame->results.empty()) << "No keeps the page open";
    EXPECT_TRUE (DocumentPicture::of (*core) == before);
    EXPECT_EQ (Details::of (*core), details);

    // A second attempt by clicking OK asks again, and Yes replaces the file with the form's
    // values.
    clickCentre (page->getOkButton());
    auto* alert = expectAlert (replaceQuestion, juce::MessageBoxIconType::QuestionIcon);
    ASSERT_NE (alert, nullptr);
    clickButton (*alert, "Yes");

    EXPECT_EQ (frame->results, std::vector<bool> { true });
    const auto xml = written ("Pad.xml");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Pad.XML");
    EXPECT_EQ (xml->getStringAttribute ("Author"), "New");
    EXPECT_EQ (library->folder.findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_FALSE (isModified());
    // The document's path keeps the name's own ".XML", although the file on disk is Pad.xml.
    EXPECT_EQ (Details::of (*core).path, "[User]/Ambient/Pad.XML");
}

TEST_F (SaveFlowTest, AQuestionStillOpenKeepsTheValuesOfItsOwnAttempt)
{
    library->add ("Pad", "Old", 0.1);
    library->add ("Lead", "Old", 0.2);
    const auto lead = library->folder.getChildFile ("Lead.xml").loadFileAsString();

    openSave ("[User]/Ambient", "Pad", "First");
    // accept is called directly, and the first question is left unanswered while the form is
    // changed.
    page->accept();
    ASSERT_NE (expectAlert (replaceQuestion, juce::MessageBoxIconType::QuestionIcon), nullptr);

    // A second attempt from a changed form runs its own checks and asks about its own file.
    fill ("Lead", "Second", "Other", "changed");
    page->accept();
    widgettest::pump (30);
    // The second attempt raises its own question on top of the first, so two modal components and
    // two recorded alerts exist.
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 2);
    EXPECT_EQ (look->alerts.size(), 2u);

    answerByKey (false); // the second one, on top
    EXPECT_EQ (library->folder.getChildFile ("Lead.xml").loadFileAsString(), lead);
    EXPECT_TRUE (frame->results.empty());

    answerByKey (true); // the first one
    EXPECT_EQ (frame->results, std::vector<bool> { true });
    const auto xml = written ("Pad.xml");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Pad");
    EXPECT_EQ (xml->getStringAttribute ("Author"), "First");
    EXPECT_EQ (xml->getStringAttribute ("Tags"), "Pad,Echo");
    EXPECT_EQ (library->folder.getChildFile ("Lead.xml").loadFileAsString(), lead);
    // Answering the first question writes the values of the first attempt, not the form's current
    // texts, and Lead.xml is never touched.
    EXPECT_EQ (Details::of (*core), (Details { "Pad", "First", "Pad,Echo", "soft", "[User]/Ambient/Pad.xml" }));
}

TEST_F (SaveFlowTest, DoubleClickingAnExistingPresetTakesItsNameAndAsksToReplaceIt)
{
    library->add ("Qxsave Pad", "Old", 0.1);
    library->add ("Qxsave Lead", "Old", 0.2);
    const auto lead = library->folder.getChildFile ("Qxsave Lead.xml").loadFileAsString();

    openSave ("[User]/Ambient", "Something else", "Me");
    // A search is run on the save page so that the two Qxsave presets appear as rows to click.
    page->getFinder().search (1, "qxsave", nullptr);
    ASSERT_TRUE (pumpUntilFound (2));
    const int row = rowOf ("Qxsave Pad");
    ASSERT_GE (row, 0);
    // A single selection copies only the preset's name into the form, which the test then types
    // over.
    EXPECT_EQ (page->getPropertyTexts().name, "Qxsave Pad") << "selecting fills in the name";
    fill ("Typed over", "Me", "Pad,Echo", "soft");

    doubleClickRow (row);
    // The double click takes the name again, keeps the typed author, and asks exactly one replace
    // question.
    EXPECT_EQ (page->getPropertyTexts().name, "Qxsave Pad");
    EXPECT_EQ (page->getPropertyTexts().author, "Me") << "only the name is taken";
    ASSERT_NE (expectAlert (replaceQuestion, juce::MessageBoxIconType::QuestionIcon), nullptr);
    EXPECT_EQ (look->alerts.size(), 1u) << "one question for one double click";
    answerByKey (true);

    EXPECT_EQ (frame->results, std::vector<bool> { true });
    const auto xml = written ("Qxsave Pad.xml");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("Author"), "Me");
    // Replacing one preset leaves the other file as it was.
    EXPECT_EQ (library->folder.getChildFile ("Qxsave Lead.xml").loadFileAsString(), lead);
}

TEST_F (SaveFlowTest, AFailedWriteShowsTheProcessorsMessageAndLeavesTheDocumentAsItWas)
{
    // Root may write anywhere, but not below a regular file.
    const auto blocker = presetsFolder.getChildFile ("Blocked");
    // A regular file named Blocked stands where a folder would be, so any write below
    // "[User]/Blocked" fails.
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    struct Case
    {
        const char* folder;
        bool modified;
    };
    const Case cases[] = {
        { "[User]/Blocked", true },
        { "[User]/Blocked", false },
        // The bank node is no folder of files.
        { "[BkCk]", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.folder) + (c.modified ? " modified" : " saved"));
        auto& attributes = core->getDocumentState().getAttributes();
        const auto kept = library->add ("Kept", "Keeper", 0.4);
        // Each case starts from a loaded preset whose tags and notes are then changed, so the
        // document differs from its file on disk.
        ASSERT_TRUE (static_cast<PresetLoader&> (*core).loadPreset (kept));
        attributes.setTags ("old tags");
        attributes.setNotes ("old notes");

        if (c.modified)
            editAValue();

        openSave (c.folder, "New", "Other", "new tags", "new notes");
        const auto before = DocumentPicture::of (*core);
        const auto details = Details::of (*core);
        // The first recent url, or an empty string when there are none, for comparison after the
        // failure.
        const auto recents = core->getRecentPresets().size() > 0 ? core->getRecentPresets().get (0) : juce::String();
        const auto files = contentsOf (presetsFolder);
        ASSERT_EQ (isModified(), c.modified);

        pressReturn();
        auto* alert = expectAlert (cannotWrite, juce::MessageBoxIconType::WarningIcon);
        ASSERT_NE (alert, nullptr);
        clickButton (*alert, "OK");

        EXPECT_TRUE (frame->results.empty()) << "the page stays open";
        EXPECT_EQ (page->getPropertyTexts().name, "New");
        // A failed write leaves the page open with the typed name and keeps the document, its
        // details, its modified flag, the files and the first recent as they were.
        EXPECT_TRUE (DocumentPicture::of (*core) == before);
        EXPECT_EQ (Details::of (*core), details);
        EXPECT_EQ (isModified(), c.modified);
        EXPECT_EQ (contentsOf (presetsFolder), files);
        EXPECT_EQ (core->getRecentPresets().size() > 0 ? core->getRecentPresets().get (0) : juce::String(), recents);

        // The document, still the preset it was, saves in place as before.
        static_cast<PresetLoader&> (*core).writeCurrentPreset();
        EXPECT_FALSE (isModified());
        const auto xml = written ("Kept.xml");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("Name"), "Kept");
        // The in-place save writes the document's current attributes, so the notes set after
        // loading appear in Kept.xml.
        EXPECT_EQ (xml->getStringAttribute ("Notes"), "old notes");
    }
}

TEST_F (SaveFlowTest, ThrowingWriteReportsTheFailureToTheCallerAndWritesNothing)
{
    auto& loader = static_cast<PresetLoader&> (*core);
    auto& attributes = core->getDocumentState().getAttributes();
    editAValue();

    // A path under "[Fact]" makes the write fail.
    attributes.setPath ("[Fact]/3");
    // The inner catch checks the message and then rethrows, so that EXPECT_THROW also sees the
    // std::runtime_error type.
    EXPECT_THROW (
        {
            try
            {
                loader.writeCurrentPreset();
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ (e.what(), cannotWrite);
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE (isModified());

    // The quiet save catches the same failure itself.
    EXPECT_NO_THROW (loader.saveCurrentPreset());
    EXPECT_TRUE (isModified());

    attributes.setPath ("[User]/Ambient/Direct.xml");
    // With a path in the user library, the same call writes the file and clears the flag.
    EXPECT_NO_THROW (loader.writeCurrentPreset());
    EXPECT_FALSE (isModified());
    EXPECT_TRUE (library->folder.getChildFile ("Direct.xml").existsAsFile());
}
