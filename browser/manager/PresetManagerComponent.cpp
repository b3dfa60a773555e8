/*
 * Builds and runs the preset manager page: a bar holding the search field, OK and Cancel beneath
 * the panes, which show the folders, the found presets and the property texts. The constructor
 * creates the finder that fills the found list, the preset pane over that list and the panes. It
 * then opens a start folder chosen from the mode and the last folder. Selecting a preset fills the
 * texts and can enable OK. accept() loads (browse), saves, possibly after an overwrite question
 * (save), or just closes (other modes). close() reports once to the close callback and the
 * listeners. UiState carries the grid or list choice between openings through the settings.
 */
#include "browser/manager/PresetManagerComponent.h"

#include "browser/found/FoundPresetsList.h"
#include "browser/manager/ConfirmPresetOverwriteCallback.h"
#include "browser/manager/PresetManagerContents.h"
#include "browser/manager/PresetSavedCallbackImpl.h"
#include "core/interfaces/PresetLoader.h"
#include "core/presets/DocumentState.h"
#include "core/util/DateText.h"
#include "storage/finder/FindPresets.h"
#include "storage/library/FileSystem.h"
#include "storage/library/LibraryUrl.h"
#include "storage/presets/PresetIO.h"
#include "storage/presets/StateBlob.h"
#include "storage/settings/Settings.h"
#include "toolkit/alerts/Alerts.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/Block.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace
{
// The highest program row. Assigning stops here and the selection never moves past it.
constexpr int lastProgram = 127;

// A prefix match, case-sensitive, against these tags; "[User]/Bass" passes. chooseStartFolder
// falls back to "[Fact]" for any URL that fails.
bool startsWithOpenableTag (const juce::String& url)
{
    for (const auto* tag : { "[User]", "[BkCk]", "[UsFp]", "[UsFb]", "[UsBk]", "[Fact]", "[Ctgr]", "[Fvrt]", "[Rcnt]" })
        if (url.startsWith (tag))
            return true;

    return false;
}

/** The file a save to the library URL writes: the one the processor writes to, always ".xml". */
juce::File savedPresetFile (const filesystem::FileSystem& fileSystem, const juce::String& url)
{
    // Stays empty when resolve throws.
    juce::String path;

    try
    {
        path = fileSystem.resolve (url);
    }
    catch (const std::runtime_error&)
    {
        // A URL that leads outside the library names no file; the processor refuses to write it.
    }

    // withFileExtension replaces any extension, so a resolved "Lead.fxp" or "Lead" both give
    // "Lead.xml". An empty path gives a default File, which never exists as a file, so no
    // overwrite question is asked.
    return path.isEmpty() ? juce::File() : filesystem::toFile (path).withFileExtension ("xml");
}

juce::String modificationText (bool hasTime, juce::int64 milliseconds)
{
    // A preset with no time shows "-".
    return hasTime ? formatDate (juce::Time (milliseconds), false, false) : juce::String ("-");
}
} // namespace

//==============================================================================
PresetManagerPage::UiState::UiState (juce::PropertySet* s) : settings (s)
{
    // Without settings the view mode keeps its initial value and is never stored.
    if (settings != nullptr)
        viewMode = settings->getIntValue (viewModeKey, 0);
}

PresetManagerPage::UiState::~UiState()
{
    // Written back on destruction, so the next page's constructor reads the last choice made here.
    if (settings != nullptr)
        settings->setValue (viewModeKey, viewMode);
}

void PresetManagerPage::UiState::setViewMode (int m)
{
    // Only a real change notifies. For the view mode, changed() then switches the preset pane
    // between grid and list.
    if (m == viewMode)
        return;

    viewMode = m;
    sendChange();
}

void PresetManagerPage::UiConfig::setSidePane (int pane)
{
    if (pane == sidePane)
        return;

    sidePane = pane;
    sendChange();
}

//==============================================================================
PresetManagerComponent::PresetManagerComponent (PresetBrowserHost* e, int m, DocumentState& d, PresetIO& io,
                                                PresetLoader& l, FactoryPresets& factoryPresets,
                                                filesystem::FileSystem& fs, const juce::String& current,
                                                juce::PropertySet* s, int sideWidth,
                                                std::unique_ptr<CloseCallback> callback, RecentPresets& recent)
    : editor (e),
      mode (m),
      document (d),
      presetIO (io),
      loader (l),
      fileSystem (fs),
      recents (recent),
      settings (s),
      currentUrl (current),
      sidePaneWidth (sideWidth),
      closeCallback (std::move (callback))
{
    // Order matters: uiState comes before presetPane, which reads its view mode, and found comes
    // before the finder that fills it and the panes that show it.
    uiState = std::make_unique<UiState> (settings);
    found = std::make_unique<presetfinder::Presets>();
    finder = std::make_unique<presetfinder::FindPresets> (*found, settings, factoryPresets, fileSystem);
    uiConfig = std::make_unique<UiConfig>();
    bar = std::make_unique<components::Block> (theme::colour (0));

    if (settings != nullptr)
        favourites = settings::getFavourites (settings);

    setOpaque (true);
    // Focused itself when no child holds the focus, so that its keys never reach the editor.
    setWantsKeyboardFocus (true);
    addAndMakeVisible (*bar);

    // Set as default is offered only when loadsDefaultPreset holds for the way the host loaded the
    // plugin.
    const bool offerSetAsDefault =
        presets::loadsDefaultPreset (static_cast<int> (juce::PluginHostType::getPluginLoadedAs()));
    // The host is dereferenced below without a further check, so it must be given.
    jassert (editor != nullptr);
    presetPane = std::make_unique<FoundPresetsList> (*found, *this, settings, offerSetAsDefault, editor->getShortcuts(),
                                                     uiState->getViewMode() != 0);
    addAndMakeVisible (*presetPane);
    uiState->addListener (this);

    // Save mode has no search field, so search stays null there, and every later use checks it.
    if (mode != saveMode)
    {
        search = std::make_unique<SearchComponent>();
        search->addListener (this);
        bar->addAndMakeVisible (*search);
    }

    okButton = std::make_unique<juce::TextButton> ("OK");
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");

    // Both buttons take keyboard focus and report clicks to buttonClicked.
    for (auto* button : { okButton.get(), cancelButton.get() })
    {
        bar->addAndMakeVisible (*button);
        button->addListener (this);
        button->setWantsKeyboardFocus (true);
    }

    // The start folder must be known before setPanes, which opens it.
    startFolder = chooseStartFolder (mode, document.getSelectedUrl(), currentUrl);
    setPanes (std::make_unique<Contents> (loader, *found, presetIO, *this, settings, editor, sidePaneWidth, *uiState,
                                          *finder, recents));
    // The texts start from the document's attributes. Selecting a preset replaces them later.
    showDocumentProperties();

    // Only browsing selects the current preset, either now or once the finder delivers it.
    if (mode == browseMode && currentUrl.isNotEmpty())
        presetPane->selectUrl (currentUrl);

    updateOkButton();
}

PresetManagerComponent::~PresetManagerComponent()
{
    settings::setFavourites (settings, favourites);

    if (search != nullptr)
        search->removeListener (this);

    uiState->removeListener (this);

    // A page destroyed without a close still reports a cancel to its callback and listeners, once.
    if (! closed)
        close (false);

    // The search thread stops before the lists it fills and the panes that show them go.
    finder.reset();
    panes.reset();
    presetPane.reset();
}

juce::String PresetManagerComponent::chooseStartFolder (int mode, const juce::String& lastChosen,
                                                        const juce::String& current)
{
    auto start = lastChosen;

    // Save mode needs a user folder. A last choice outside the user and user bank presets becomes
    // the current preset's parent folder when it was a categories, favourites or recents view, and
    // "[User]" otherwise.
    if (mode == saveMode && ! filesystem::isUserPreset (start) && ! filesystem::isUserBankPreset (start))
    {
        if (filesystem::isCategories (start) || filesystem::isFavourites (start) || filesystem::isRecents (start))
            start = filesystem::getParentFolderUrl (current);
        else
            start = "[User]";

        // An untitled document has no folder; saving still starts in the user library.
        if (filesystem::isFactoryPreset (start) || start.isEmpty())
            start = "[User]";
    }

    // Anything but a factory, categories, favourites or recents URL has its tag replaced by
    // "[User]".
    if (! filesystem::isFactoryPreset (start) && ! filesystem::isCategories (start) &&
        ! filesystem::isFavourites (start) && ! filesystem::isRecents (start))
        start = filesystem::replaceTag (start, "[User]");

    // For example, in save mode with last folder "[Fvrt]", the start is getParentFolderUrl of the
    // current URL, provided that result carries an openable tag; otherwise it is "[Fact]".
    return startsWithOpenableTag (start) ? start : juce::String ("[Fact]");
}

//==============================================================================
juce::String PresetManagerComponent::getSelectedUrl() const
{
    // Empty while there are no panes, and savePreset then does nothing.
    return panes != nullptr ? panes->getSelectedFolderUrl() : juce::String();
}

URLs PresetManagerComponent::getFoundPresetUrls() const
{
    juce::StringArray urls;

    // The first occurrence is kept, so a found order A, B, A gives A, B.
    for (int i = 0; i < found->size(); ++i)
        urls.addIfNotAlreadyThere (found->getPreset (i).url);

    return URLs (urls);
}

MidiProgramLinks* PresetManagerComponent::programList() const
{
    // Null when the panes offer no program list. The accessors below then answer empty or false.
    return panes != nullptr ? panes->getProgramList() : nullptr;
}

void PresetManagerComponent::setProgramLink (int program, const juce::String& name, const juce::String& url)
{
    if (auto* list = programList())
        list->setLink (program, name, url);
}

bool PresetManagerComponent::hasProgramLink (int program) const
{
    auto* list = programList();
    return list != nullptr && list->hasLink (program);
}

juce::String PresetManagerComponent::getProgramName (int program) const
{
    auto* list = programList();
    return list != nullptr ? list->getName (program) : juce::String();
}

juce::String PresetManagerComponent::getProgramUrl (int program) const
{
    auto* list = programList();
    return list != nullptr ? list->getUrl (program) : juce::String();
}

void PresetManagerComponent::setPanes (std::unique_ptr<PresetManagerPanes> newPanes)
{
    // The old component is only unparented here. The old panes object goes when the pointer is
    // replaced below.
    if (panes != nullptr)
        removeChildComponent (&panes->getComponent());

    panes = std::move (newPanes);

    if (panes != nullptr)
    {
        // Index 0 puts the panes behind the bar and the preset pane in z-order.
        addAndMakeVisible (panes->getComponent(), 0);
        panes->openStartFolder (startFolder);
        panes->propertiesChanged();
    }

    // Layout and the OK state depend on the panes, so both are redone on every replacement,
    // including a null one.
    resized();
    updateOkButton();
}

//==============================================================================
void PresetManagerComponent::propertiesChanged()
{
    if (panes != nullptr)
        panes->propertiesChanged();
}

void PresetManagerComponent::showProperties (const PresetDescriptor& preset)
{
    texts.name = preset.name;
    texts.author = preset.author;
    texts.notes = preset.notes;
    texts.tags = preset.tags;

    // Save mode leaves the modified text as it is.
    if (mode != saveMode)
        texts.modified = modificationText (preset.hasTime, preset.modificationTime);

    if (uiConfig->getSidePane() == 0)
        texts.title = preset.name;

    // Keeping the preset is what enables OK in browse mode and gives accept() its URL.
    selectedPreset = preset;
    propertiesChanged();
    updateOkButton();
}

void PresetManagerComponent::clearProperties()
{
    // Save mode keeps the form when the selection goes, so a typed name survives a deselect.
    if (mode == saveMode)
        return;

    const auto title = texts.title;
    texts = {};
    // With side pane 0 the title follows the selected name, so it is cleared too. Otherwise the
    // title is kept.
    texts.title = uiConfig->getSidePane() == 0 ? juce::String() : title;
    selectedPreset.reset();
    propertiesChanged();
    updateOkButton();
}

const PresetManagerComponent::PropertyTexts& PresetManagerComponent::getPropertyTexts() const
{
    // A row tells of typing only later, through a message; what it shows is already current.
    if (auto* contents = dynamic_cast<Contents*> (panes.get()))
        contents->readTexts (texts);

    return texts;
}

void PresetManagerComponent::fillSaveForm (const juce::String& name)
{
    getPropertyTexts(); // keeps what was just typed in the other rows
    // Only the name comes from the chosen preset. Author, notes and tags keep what the form holds.
    texts.name = name;

    if (uiConfig->getSidePane() == 0)
        texts.title = name;

    propertiesChanged();
}

void PresetManagerComponent::showDocumentProperties()
{
    auto& attributes = document.getAttributes();
    texts.name = attributes.getName();
    texts.author = attributes.getAuthor();
    texts.notes = attributes.getNotes();
    texts.tags = attributes.getTags();

    if (uiConfig->getSidePane() == 0)
        texts.title = texts.name;

    if (mode != saveMode)
    {
        const auto path = fileSystem.resolve (attributes.getPath());
        // Only an absolute path to an existing file gives a date; an empty, relative or missing
        // path shows "-".
        const bool isFile = path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
        texts.modified =
            isFile ? formatDate (juce::File (path).getLastModificationTime(), false, false) : juce::String ("-");
    }

    propertiesChanged();
}

void PresetManagerComponent::updateOkButton()
{
    bool enabled = true;

    // Save needs a user preset folder, browse needs a selected preset, and every other mode can
    // always be accepted.
    if (mode == saveMode)
        enabled = filesystem::isUserPreset (getSelectedUrl());
    else if (mode == browseMode)
        enabled = selectedPreset.has_value();

    okButton->setEnabled (enabled);
}

//==============================================================================
void PresetManagerComponent::accept()
{
    switch (mode)
    {
        case browseMode:
        {
            // With nothing selected, accepting leaves the page open.
            if (! selectedPreset.has_value())
                return;

            const auto url = selectedPreset->url;

            // When presetLoaded is already set, the preset is only added to the recents. Otherwise
            // it is loaded now through the host, with recents.
            if (presetLoaded)
                loader.addRecentPreset (url);
            else if (editor != nullptr)
                editor->loadPreset (url, true);

            presetLoaded = true;
            close (true);
            break;
        }
        case saveMode:
            // Closing is left to the callback, which writePreset calls only after the write
            // succeeded. Any failure keeps the page open.
            savePreset (std::make_unique<PresetSavedCallbackImpl> (*this));
            break;
        default:
            close (true);
            break;
    }
}

void PresetManagerComponent::close (bool accepted)
{
    // Escape, Cancel, accept and the destructor therefore report at most one close.
    if (closed)
        return;

    closed = true;

    // Moved into a local, so it runs at most once and lives until it returns, even if the page
    // goes meanwhile.
    if (auto callback = std::move (closeCallback))
        callback->closeResult (accepted);

    // Listeners come last. One of them may delete the page, so nothing follows.
    listeners.call (&Listener::closed, this, accepted);
}

void PresetManagerComponent::savePreset (std::unique_ptr<PresetSavedCallback> callback)
{
    const auto folder = getSelectedUrl();

    // Without a selected folder the save does nothing, not even a warning.
    if (folder.isEmpty())
        return;

    const auto values = getSaveFormValues (folder);
    const auto name = values.getValue ("Name");

    if (name.isEmpty())
    {
        showAlert (juce::MessageBoxIconType::WarningIcon, "Please specify a name for this preset", nullptr, this);
        return;
    }

    if (! filesystem::isValidName (name))
    {
        showAlert (juce::MessageBoxIconType::WarningIcon,
                   "This name cannot be used because it contains invalid letters.", nullptr, this);
        return;
    }

    // The question carries its own copy of the values and the callback. This call returns, and Yes
    // writes later.
    if (savedPresetFile (fileSystem, values.getValue ("URL")).existsAsFile())
    {
        showQuestion (juce::MessageBoxIconType::QuestionIcon,
                      "The specified file already exists. Do you want to replace it?",
                      std::make_unique<ConfirmPresetOverwriteCallback> (*this, values, std::move (callback)), this);
        return;
    }

    writePreset (values, std::move (callback));
}

juce::PropertySet PresetManagerComponent::getSaveFormValues (const juce::String& folderUrl) const
{
    const auto& form = getPropertyTexts();
    juce::PropertySet values;
    values.setValue ("Name", form.name);
    values.setValue ("Author", form.author);
    values.setValue ("Tags", form.tags);
    values.setValue ("Notes", form.notes);

    // For example, folder "[User]/Pads" and name "Soft" give "[User]/Pads/Soft.xml". The name
    // "Soft.XML" keeps its own ending and gives "[User]/Pads/Soft.XML".
    auto url = folderUrl + "/" + form.name;

    if (! form.name.endsWithIgnoreCase (".xml"))
        url += ".xml";

    values.setValue ("URL", url);
    return values;
}

void PresetManagerComponent::writePreset (const juce::PropertySet& values,
                                          std::unique_ptr<PresetSavedCallback> callback)
{
    auto& attributes = document.getAttributes();
    // All five are kept so that a refused write can put every attribute back.
    const std::array<juce::String, 5> former { attributes.getName(), attributes.getAuthor(), attributes.getTags(),
                                               attributes.getNotes(), attributes.getPath() };

    attributes.setName (values.getValue ("Name"));
    attributes.setAuthor (values.getValue ("Author"));
    attributes.setTags (values.getValue ("Tags"));
    attributes.setNotes (values.getValue ("Notes"));
    attributes.setPath (values.getValue ("URL"));

    try
    {
        // The write takes the attributes just set, which is why they are set first and restored on
        // failure.
        loader.writeCurrentPreset();
    }
    catch (const std::exception& e)
    {
        // Nothing was written: the document goes on being the preset it was, so that a later
        // save does not land in the refused place under the refused name.
        attributes.setName (former[0]);
        attributes.setAuthor (former[1]);
        attributes.setTags (former[2]);
        attributes.setNotes (former[3]);
        attributes.setPath (former[4]);
        showAlert (juce::MessageBoxIconType::WarningIcon, e.what(), nullptr, this);
        return;
    }

    // This may close the page, and the listener may delete it: nothing of it is touched after.
    if (callback != nullptr)
        callback->saved();
}

void PresetManagerComponent::assignProgram (const juce::String& name, const PresetDescriptor& preset)
{
    auto* list = programList();

    if (list == nullptr)
        return;

    const int row = list->getFirstSelectedRow();
    // A negative row links program 0. For example, row 5 links 5 and selects 6, row 127 links 127
    // and the selection stays at 127, and row -1 links 0 and selects 1.
    list->setLink (juce::jmax (row, 0), name, preset.url);
    list->selectOnlyRow (juce::jlimit (1, lastProgram, row + 1));
}

void PresetManagerComponent::assignSelectedPresets()
{
    auto* list = programList();

    if (list == nullptr)
        return;

    // Links fill upward from the selected row, or from 0, in the pane's order. For example, three
    // presets from row 126 fill 126 and 127, drop the third and select 127. From row 10 they fill
    // 10 to 12 and select 13.
    int program = juce::jmax (list->getFirstSelectedRow(), 0);

    for (const auto& link : presetPane->getSelectedPresetLinks())
    {
        if (program > lastProgram)
            break;

        list->setLink (program++, link.first, link.second);
    }

    list->selectOnlyRow (juce::jmin (program, lastProgram));
}

// Writes an empty list of deleted factory presets to the settings.
void PresetManagerComponent::restoreFactoryPresets() { settings::setDeletedFactoryPresets (settings, URLs()); }

//==============================================================================
void PresetManagerComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff101010)); }

void PresetManagerComponent::resized()
{
    const auto area = getLocalBounds();
    juce::Rectangle<int> panesArea;

    // For a height h, the panes get h - barHeight - 1 pixels, leaving one pixel above a bar that
    // takes the bottom barHeight pixels.
    if (area.getHeight() >= barHeight)
    {
        panesArea = area.withHeight (juce::jmax (0, area.getHeight() - barHeight - 1));
        bar->setBounds (area.withTop (area.getBottom() - barHeight));
    }
    else
    {
        // A page shorter than the bar gives all of it to the bar and a zero height to the panes.
        panesArea = area.withHeight (0);
        bar->setBounds (area);
    }

    if (panes != nullptr)
    {
        panes->getComponent().setBounds (panesArea);
        // With panes, they lay out the preset pane. It is shown only once they have taken it from
        // this page as its parent.
        presetPane->setVisible (presetPane->getParentComponent() != this);
    }
    else
    {
        presetPane->setBounds (panesArea);
    }

    const int w = getWidth();

    // These are bar coordinates. The buttons stay right-aligned to the page width, which the bar
    // shares.
    if (search != nullptr)
        search->setBounds (8, 5, 250, 24);

    okButton->setBounds (w - 144, 5, 64, 24);
    cancelButton->setBounds (w - 72, 5, 64, 24);
}

bool PresetManagerComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close (false);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        accept();
        return true;
    }

    // The grid and list shortcuts go through uiState, whose change switches the pane and is stored
    // at destruction.
    if (editor != nullptr)
    {
        auto& shortcuts = editor->getShortcuts();

        if (shortcuts.matches ("browser--show-as-grid", key))
            uiState->setViewMode (0);
        else if (shortcuts.matches ("browser--show-as-list", key))
            uiState->setViewMode (1);
    }

    // No key passes on to the editor while the page is open.
    return true;
}

void PresetManagerComponent::visibilityChanged()
{
    // Each time the page becomes visible, the selected folder is scrolled into view.
    if (isVisible() && panes != nullptr)
        panes->scrollSelectedFolderIntoView();
}

void PresetManagerComponent::handleCommandMessage (int commandId)
{
    // Command 0 accepts and command 1 cancels; any other id does nothing.
    if (commandId == 0)
        accept();
    else if (commandId == 1)
        close (false);
}

void PresetManagerComponent::buttonClicked (juce::Button* button)
{
    if (button == okButton.get())
        accept();
    else if (button == cancelButton.get())
        close (false);
}

void PresetManagerComponent::changed (Broadcaster* sender)
{
    // Only the view mode broadcaster is handled: 0 gives a grid and any other value gives a list.
    if (sender == uiState.get())
        presetPane->setViewMode (uiState->getViewMode() != 0);
}

void PresetManagerComponent::startSearch (SearchComponent* field)
{
    // Only this page's own field starts a search. An empty text starts none and leaves the found
    // list as it is.
    if (field != search.get() || field == nullptr)
        return;

    const auto text = field->getText();

    // The search runs in presetIO's current bank.
    if (text.isNotEmpty())
        finder->search (1, text, presetIO.getBank());
}

// Return and the search button both start the same search.
void PresetManagerComponent::searchReturnKey (SearchComponent* field) { startSearch (field); }

void PresetManagerComponent::searchButtonClicked (SearchComponent* field) { startSearch (field); }

void PresetManagerComponent::searchEscapeKey (SearchComponent* field)
{
    // Escape in the search field cancels the whole page, as Escape does elsewhere.
    if (field == search.get())
        close (false);
}
