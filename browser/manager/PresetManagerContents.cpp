/*
 * Builds the body of the preset manager page. On the left are the lists, made by Lists. On the
 * right is a titled side pane that shows either the preset's property rows or, in program-list
 * mode, the MIDI program list with its Assign and New buttons. Which side pane is shown is kept in
 * the page's UiConfig: the radio buttons write it there, and a broadcast from that config makes
 * showSidePane swap the container's content and title. Each property row is a text editor bound by
 * member pointer to one PropertyTexts field; propertiesChanged pushes the page's stored texts into
 * the rows, and readTexts copies what the user typed back out. Rows are editable only in save
 * mode, and Return and Escape in a row reach the page as command messages 0 and 1.
 */
#include "browser/manager/PresetManagerContents.h"

#include "browser/manager/PresetBrowserHost.h"
#include "browser/manager/PresetManagerLists.h"
#include "browser/manager/PresetTreeView.h"
#include "toolkit/controls/StyledTextEditor.h"
#include "toolkit/properties/PropertyEditor.h"
#include "toolkit/theme/PropertiesDisplayStyle.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgRadioButton.h"
#include "toolkit/widgets/TitleContainerComp.h"

namespace
{
constexpr int rowFlags = 9; // labelled, label right-aligned
constexpr int rowWidth = 100;
} // namespace

//==============================================================================
/** One row of the properties: a labelled text field, standing for one of the window's texts.
    Outside the save form it only displays. */
class PresetManagerContents::TextProperty : public PropertyEditor, private juce::TextEditor::Listener
{
public:
    using Field = juce::String PresetManagerPage::PropertyTexts::*;

    // The row's editor is the PropertyEditor's first component, the one StyledTextEditor::create
    // made, and the static_cast depends on that. The field argument picks which PropertyTexts
    // member read fills.
    TextProperty (const juce::String& rowName, int height, bool multiLine, bool editable, Field f, PresetManagerPage& w)
        : PropertyEditor (rowName, rowFlags, brel::StyledTextEditor::create(), { rowWidth, height }),
          editor (*static_cast<juce::TextEditor*> (getComponent (0))),
          field (f),
          window (w)
    {
        // Multi-line rows wrap words and take Return as a newline, so only single-line rows ever
        // post the Return message to the page.
        if (multiLine)
        {
            editor.setMultiLine (true, true);
            editor.setReturnKeyStartsNewLine (true);
            editor.setJustification (juce::Justification::topLeft);
            editor.setIndents (5, 3);
        }
        else
        {
            editor.setMultiLine (false);
            editor.setReturnKeyStartsNewLine (false);
        }

        // Outside save mode the row gets a transparent background and outline, a normal cursor and
        // no keyboard focus, so it reads as plain text.
        if (! editable)
        {
            editor.setIndents (0, 3);
            editor.setReadOnly (true);
            editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
            editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
            editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
            editor.setMouseCursor (juce::MouseCursor::NormalCursor);
            editor.setWantsKeyboardFocus (false);
        }

        // The row starts empty; passing false means no text-changed message is sent for this
        // reset.
        editor.setText ({}, false);
        editor.addListener (this);
    }

    ~TextProperty() override { editor.removeListener (this); }

    juce::TextEditor& getEditor() noexcept { return editor; }

    // Writes the editor's current text into the member this row was built for; for example, the
    // Notes row sets texts.notes.
    void read (PresetManagerPage::PropertyTexts& texts) const { texts.*field = editor.getText(); }

    void show (const juce::String& text) { editor.setText (text, false); }

    // The editor fills the row area less 4 px on the right and 1 px at the top and bottom, so a 24
    // px row gets a 22 px editor; jmax keeps the size at zero or more for tiny rows.
    void areasChanged() override
    {
        const auto row = getArea();
        editor.setBounds (row.getX(), row.getY() + 1, juce::jmax (0, row.getWidth() - 4),
                          juce::jmax (0, row.getHeight() - 2));
    }

private:
    // The window reads the rows when it needs the texts.
    void textEditorTextChanged (juce::TextEditor&) override {}

    // Only single-line rows report Return; the window handles both messages after this returns.
    void textEditorReturnKeyPressed (juce::TextEditor&) override { window.getPageComponent().postCommandMessage (0); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override { window.getPageComponent().postCommandMessage (1); }
    void textEditorFocusLost (juce::TextEditor&) override {}

    juce::TextEditor& editor;
    Field field;
    PresetManagerPage& window;
};

//==============================================================================
PresetManagerContents::NonOwningContainer::~NonOwningContainer() { setContent (nullptr); }

// The container never deletes its content. It removes the old component only if that component is
// still its child and differs from the new one, so setting the same content again just re-adds it
// and lays it out.
void PresetManagerContents::NonOwningContainer::setContent (juce::Component* newContent)
{
    if (auto* old = content.getComponent(); old != nullptr && old != newContent && old->getParentComponent() == this)
        removeChildComponent (old);

    content = newContent;

    if (newContent != nullptr)
        addAndMakeVisible (*newContent);

    resized();
}

// Sizes the content only while it is still parented here, because another owner may have moved it
// elsewhere.
void PresetManagerContents::NonOwningContainer::resized()
{
    if (auto* c = content.getComponent(); c != nullptr && c->getParentComponent() == this)
        c->setBounds (getLocalBounds());
}

//==============================================================================
ProgramContainer::ProgramContainer (PresetManagerPage& window, keyboard::Shortcuts& shortcuts)
    : list (&window, shortcuts)
{
    list.setRowHeight (rowHeight);
    list.updateContent();
    addAndMakeVisible (assignButton);
    addAndMakeVisible (newButton);
    addAndMakeVisible (list);
}

ProgramContainer::~ProgramContainer() = default;

void ProgramContainer::paint (juce::Graphics& g)
{
    g.setColour (theme::colour (1));
    g.fillRect (getLocalBounds().removeFromBottom (stripHeight));
}

void ProgramContainer::resized()
{
    // The list fills the height above the strip, less a 1 px gap. The two 24 px buttons sit 4 px
    // above the bottom edge: Assign at the left, New 72 px in from the right edge.
    const int w = getWidth(), h = getHeight();
    list.setBounds (0, 0, w, juce::jmax (0, h - stripHeight - 1));
    assignButton.setBounds (4, h - 28, 64, 24);
    newButton.setBounds (w - 72, h - 28, 64, 24);
}

//==============================================================================
PresetManagerContents::PresetManagerContents (PresetLoader& loader, presetfinder::Presets& found, PresetIO& presetIO,
                                              PresetManagerPage& w, juce::PropertySet* settings,
                                              PresetBrowserHost* editor, int sideWidth,
                                              PresetManagerPage::UiState& uiState, presetfinder::FindPresets& finder,
                                              RecentPresets& recentPresets)
    : window (w), uiConfig (w.getUiConfig()), sidePaneWidth (sideWidth)
{
    const int mode = window.getMode();
    const bool saving = mode == PresetManagerPage::saveMode;

    lists = std::make_unique<Lists> (loader, found, presetIO, window, settings, editor, uiState, finder, recentPresets);
    style = createPropertiesDisplayStyle();
    infoButton = makeIconRadioButton ("framework/info.svg", propertiesPane);
    programsButton = makeIconRadioButton ("framework/list2.svg", programsPane);

    // Only program-list mode builds the program pane, and it needs the editor for its keyboard
    // shortcuts.
    if (mode == PresetManagerPage::programListMode)
    {
        jassert (editor != nullptr);
        programPane = std::make_unique<ProgramContainer> (window, editor->getShortcuts());
        programPane->getAssignButton().addListener (this);
        programPane->getNewButton().addListener (this);
    }

    properties = std::make_unique<PropertiesDisplay> (style.get());
    auto holder = std::make_unique<NonOwningContainer>();
    container = holder.get();
    sidePaneTitle = std::make_unique<TitleContainerComp> (std::move (holder));
    auto& title = sidePaneTitle->getTitle();

    // Only this mode gets the pane radio buttons and starts on the programs pane. In the other
    // modes programPane is null, so showSidePane always shows the properties.
    if (mode == PresetManagerPage::programListMode)
    {
        uiConfig.setSidePane (programsPane);

        // Ahead of the title, which fills what the buttons leave; the first one added is the outermost.
        title.addItem (programsButton.get(), titleButtonSlot(), 0);
        title.addItem (infoButton.get(), titleButtonSlot(), 1);
        programsButton->setTooltip ("Show MIDI program change list");
        infoButton->setTooltip ("Show the selected preset properties");
        programsButton->addListener (this);
        infoButton->addListener (this);
    }

    uiConfig.addListener (this);
    addAndMakeVisible (*sidePaneTitle);
    title.setSubtitle ("Properties");

    properties->setTopMargin (topMargin);
    properties->setLabelWidth (labelWidth);

    // Rows appear in the order they are added. The multi-line Notes and Tags rows are given more
    // height for longer text.
    nameRow = addRow ("Name", 24, false);
    authorRow = addRow ("Author", 24, false);
    notesRow = addRow ("Notes", 100, true);
    tagsRow = addRow ("Tags", 50, true);

    // The Modified row exists only outside save mode; otherwise modifiedRow stays null, and the
    // code that walks the rows checks for that.
    if (! saving)
        modifiedRow = addRow ("Modified", 24, false);

    properties->refresh();
    addAndMakeVisible (*lists);
    // This call comes last because it reads nameRow, properties and the container, all of which
    // are set up above.
    showSidePane();
}

PresetManagerContents::~PresetManagerContents()
{
    uiConfig.removeListener (this);
    infoButton->removeListener (this);
    programsButton->removeListener (this);

    if (programPane != nullptr)
    {
        programPane->getAssignButton().removeListener (this);
        programPane->getNewButton().removeListener (this);
    }

    // Empties the container first, so it no longer holds or lays out the properties or program
    // pane it was showing.
    container->setContent (nullptr);
}

PresetManagerContents::TextProperty* PresetManagerContents::addRow (const juce::String& name, int height,
                                                                    bool multiLine)
{
    // Maps each row label to its PropertyTexts member. A label that is not in the table falls back
    // to the name field.
    static const std::pair<const char*, TextProperty::Field> fields[] = {
        { "Name", &PresetManagerPage::PropertyTexts::name },
        { "Author", &PresetManagerPage::PropertyTexts::author },
        { "Notes", &PresetManagerPage::PropertyTexts::notes },
        { "Tags", &PresetManagerPage::PropertyTexts::tags },
        { "Modified", &PresetManagerPage::PropertyTexts::modified },
    };

    TextProperty::Field field = &PresetManagerPage::PropertyTexts::name;

    for (const auto& entry : fields)
        if (name == entry.first)
            field = entry.second;

    // Rows can be typed into only when the page is saving.
    const bool editable = window.getMode() == PresetManagerPage::saveMode;
    auto* row = new TextProperty (name, height, multiLine, editable, field, window);
    properties->add (row);
    return row;
}

// Looks a row up by its label. It returns null for an unknown label, and for "Modified" in save
// mode.
juce::TextEditor* PresetManagerContents::getRow (const juce::String& name) const
{
    for (auto* row : { nameRow, authorRow, notesRow, tagsRow, modifiedRow })
        if (row != nullptr && row->getName() == name)
            return &row->getEditor();

    return nullptr;
}

void PresetManagerContents::readTexts (PresetManagerPage::PropertyTexts& texts) const
{
    for (auto* row : { nameRow, authorRow, notesRow, tagsRow, modifiedRow })
        if (row != nullptr)
            row->read (texts);
}

juce::String PresetManagerContents::getSelectedFolderUrl() const { return lists->getSelectedUrl(); }

void PresetManagerContents::openStartFolder (const juce::String& startUrl) { lists->openFolder (startUrl); }

void PresetManagerContents::scrollSelectedFolderIntoView()
{
    auto& tree = lists->getTree();

    if (auto* item = tree.getSelectedItem (0))
        tree.scrollToKeepItemVisible (item);
}

void PresetManagerContents::propertiesChanged()
{
    // The window's own texts: reading them through the window would take the rows' old texts.
    const auto& texts = window.getStoredPropertyTexts();
    nameRow->show (texts.name);
    authorRow->show (texts.author);
    notesRow->show (texts.notes);
    tagsRow->show (texts.tags);

    if (modifiedRow != nullptr)
        modifiedRow->show (texts.modified);

    // The title follows the stored title only while the properties pane is shown; the programs
    // pane keeps its "MIDI" title.
    if (uiConfig.getSidePane() == propertiesPane)
        sidePaneTitle->getTitle().setTitle (texts.title);
}

MidiProgramLinks* PresetManagerContents::getProgramList()
{
    return programPane != nullptr ? &programPane->getList() : nullptr;
}

// The side pane sits at the right, its width capped at the component's width, and the lists take
// the rest less a 1 px gap. For example, at 800 px wide with a 250 px pane, the pane starts at x
// 550 and the lists are 549 px wide.
void PresetManagerContents::resized()
{
    const auto b = getLocalBounds();
    const int c = juce::jmin (sidePaneWidth, b.getWidth());
    sidePaneTitle->setBounds (b.getRight() - c, b.getY(), c, b.getHeight());
    lists->setBounds (b.getX(), b.getY(), juce::jmax (0, b.getWidth() - c - 1), b.getHeight());
}

void PresetManagerContents::changed (Broadcaster* sender)
{
    if (sender == &uiConfig)
        showSidePane();
}

// The value is the pane id each button was made with, propertiesPane or programsPane; the config
// then broadcasts and changed swaps the pane.
void PresetManagerContents::radioButtonSelected (brel::RadioButton* button, int, int value)
{
    if (button == infoButton.get() || button == programsButton.get())
        uiConfig.setSidePane (value);
}

// Only the program pane's buttons are handled here. New clears every link and selects the first
// row.
void PresetManagerContents::buttonClicked (juce::Button* button)
{
    if (programPane == nullptr)
        return;

    if (button == &programPane->getAssignButton())
    {
        // The page assigns the presets selected in the lists to the program list.
        window.assignSelectedPresets();
    }
    else if (button == &programPane->getNewButton())
    {
        auto& list = programPane->getList();
        list.clearAll();
        list.selectOnlyRow (0);
    }
}

// The programs pane is shown only when it is chosen and also exists, so a stored programsPane
// choice in another mode still gives the properties pane.
void PresetManagerContents::showSidePane()
{
    const bool programs = uiConfig.getSidePane() == programsPane && programPane != nullptr;
    (programs ? programsButton : infoButton)->select (false);
    container->setContent (programs ? static_cast<juce::Component*> (programPane.get()) : properties.get());

    auto& title = sidePaneTitle->getTitle();

    if (programs)
    {
        title.setTitle ("MIDI");
        title.setSubtitle ("Programs");
    }
    else
    {
        // The properties title comes from the Name row's current text, including anything the user
        // has typed.
        title.setTitle (nameRow->getEditor().getText());
        title.setSubtitle ("Properties");
    }

    resized();
}
