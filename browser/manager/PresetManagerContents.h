#pragma once

#include "browser/manager/PresetManagerPage.h"
#include "browser/manager/PresetManagerPanes.h"
#include "browser/programs/MidiProgramsListBox.h"
#include "toolkit/properties/PropertiesDisplay.h"
#include "toolkit/widgets/RadioButton.h"

#include <memory>

class Lists;
class PresetLoader;
class RecentPresets;
class TitleContainerComp;

namespace brel
{
class SvgRadioButton;
}

namespace keyboard
{
class Shortcuts;
}

namespace presetfinder
{
class FindPresets;
}

/**
    The side pane's page of the program-list mode: the MIDI program list above a strip with ">>"
    (link the selected presets from the selected program on) and "New" (unlink every program).
    [message thread]
*/
class ProgramContainer : public juce::Component
{
public:
    static constexpr int rowHeight = 22;
    static constexpr int stripHeight = 32;

    /** The window and the shortcuts must outlive the container. */
    ProgramContainer (PresetManagerPage& window, keyboard::Shortcuts& shortcuts);
    ~ProgramContainer() override;

    MidiProgramsListBox& getList() noexcept { return list; }
    juce::TextButton& getAssignButton() noexcept { return assignButton; }
    juce::TextButton& getNewButton() noexcept { return newButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::TextButton assignButton { ">>" };
    juce::TextButton newButton { "New" };
    MidiProgramsListBox list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramContainer)
};

/**
    The preset manager's area above its bottom bar: the folder tree and the preset pane on the left
    (`Lists`), and on the right a side pane of fixed width showing the selected preset's properties
    (the editable save form in save mode) or, in the program-list mode, the MIDI program list. The
    rows show the window's property texts; what the user types in them goes back to the window.
    [message thread]
*/
class PresetManagerContents : public juce::Component,
                              public PresetManagerPanes,
                              private Broadcaster::Listener,
                              private brel::RadioButton::Listener,
                              private juce::Button::Listener
{
public:
    /** Holds one child it does not own and gives it the whole area. */
    class NonOwningContainer : public juce::Component
    {
    public:
        NonOwningContainer() = default;
        ~NonOwningContainer() override;

        /** Replaces the child shown; null shows nothing. */
        void setContent (juce::Component* newContent);
        juce::Component* getContent() const noexcept { return content.getComponent(); }

        void resized() override;

    private:
        juce::Component::SafePointer<juce::Component> content;
    };

    enum SidePane
    {
        propertiesPane = 0,
        programsPane = 1
    };

    static constexpr int labelWidth = 75;
    static constexpr int topMargin = 4;

    /** Everything given must outlive the contents; settings may be null. */
    PresetManagerContents (PresetLoader& loader, presetfinder::Presets& found, PresetIO& presetIO,
                           PresetManagerPage& window, juce::PropertySet* settings, PresetBrowserHost* editor,
                           int sidePaneWidth, PresetManagerPage::UiState& uiState, presetfinder::FindPresets& finder,
                           RecentPresets& recentPresets);
    ~PresetManagerContents() override;

    Lists& getLists() noexcept { return *lists; }
    TitleContainerComp& getSidePaneTitle() noexcept { return *sidePaneTitle; }
    PropertiesDisplay& getProperties() noexcept { return *properties; }
    ProgramContainer* getProgramPane() noexcept { return programPane.get(); }
    brel::SvgRadioButton& getInfoButton() noexcept { return *infoButton; }
    brel::SvgRadioButton& getProgramsButton() noexcept { return *programsButton; }
    /** The component the side pane shows now. */
    juce::Component* getSidePaneContent() const noexcept { return container->getContent(); }

    /** The text field of the row with this name ("Name", "Author", "Notes", "Tags", "Modified");
        null when there is no such row. */
    juce::TextEditor* getRow (const juce::String& name) const;

    /** Copies the rows' texts, as shown now, into the texts (the title stays). */
    void readTexts (PresetManagerPage::PropertyTexts& texts) const;

    // PresetManagerPanes
    juce::Component& getComponent() override { return *this; }
    juce::String getSelectedFolderUrl() const override;
    void openStartFolder (const juce::String& startUrl) override;
    void scrollSelectedFolderIntoView() override;
    void propertiesChanged() override;
    MidiProgramLinks* getProgramList() override;

    void resized() override;

private:
    class TextProperty;

    void changed (Broadcaster* sender) override;
    void radioButtonSelected (brel::RadioButton* button, int groupId, int value) override;
    void buttonClicked (juce::Button* button) override;
    void showSidePane();
    TextProperty* addRow (const juce::String& name, int height, bool multiLine);

    PresetManagerPage& window;
    PresetManagerPage::UiConfig& uiConfig;
    const int sidePaneWidth;
    std::unique_ptr<Lists> lists;
    std::unique_ptr<PropertiesDisplay::Style> style;
    std::unique_ptr<brel::SvgRadioButton> infoButton;
    std::unique_ptr<brel::SvgRadioButton> programsButton;
    TextProperty* nameRow = nullptr;
    TextProperty* authorRow = nullptr;
    TextProperty* notesRow = nullptr;
    TextProperty* tagsRow = nullptr;
    TextProperty* modifiedRow = nullptr;
    std::unique_ptr<ProgramContainer> programPane;
    std::unique_ptr<PropertiesDisplay> properties;
    NonOwningContainer* container = nullptr; // owned by sidePaneTitle
    std::unique_ptr<TitleContainerComp> sidePaneTitle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerContents)
};
