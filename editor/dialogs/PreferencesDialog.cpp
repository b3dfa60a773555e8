/*
 * Builds the tabbed Preferences dialog and its pages. Each PreferencesPageFactory pairs a tab name
 * with a function that builds that page. The dialog shows one tab button per factory and keeps
 * only the selected page alive, building it anew on each tab change. The Appearance, Author and
 * MIDI Learn pages store their values when they are destroyed, so leaving their tab or closing the
 * dialog applies them. Key Bindings resets shortcuts as soon as its buttons are clicked.
 */
#include "editor/dialogs/PreferencesDialog.h"

#include "core/interfaces/ProcessCoreCallback.h"
#include "core/midi/MidiMappings.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/frame/EditorBase.h"
#include "standalone/AudioDeviceSelectorComponent.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/packages/FontHolder.h"
#include "storage/settings/Settings.h"
#include "toolkit/controls/StyledTextEditor.h"
#include "toolkit/keyboard/ShortcutEditor.h"
#include "toolkit/keyboard/Shortcuts.h"
#include "toolkit/theme/FlatDropDown.h"
#include "toolkit/theme/FlatSlider.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/theme/ThemeFactories.h"
#include "toolkit/widgets/LexicalConverter.h"
#include "toolkit/widgets/Paragraph.h"
#include "toolkit/widgets/RadioButton.h"
#include "toolkit/widgets/SearchComponent.h"
#include "toolkit/widgets/TextRadioButton.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Every tab label uses the bold typeface at getFontSize (1).
juce::Font tabFont() { return FontHolder::getInstance()->getBoldTypeface().withHeight (getFontSize (1)); }

std::unique_ptr<Paragraph> makeParagraph (const juce::String& text)
{
    auto p = std::make_unique<Paragraph>();
    p->setText (text);
    return p;
}

// Shows and parses a scale factor as a whole percentage. For example, 1.5 shows as "150%", and any
// fraction of a percent is cut off.
class MagnificationPercent : public LexicalConverter<double>
{
public:
    juce::String toText (double value) const override
    {
        return juce::String (static_cast<int> (std::trunc (value * 100.0))) + "%";
    }

    std::optional<double> fromText (const juce::String& text) const override
    {
        const auto utf8 = text.toStdString();
        char* end = nullptr;
        // strtod reads the leading number and stops at the first character it cannot use. So
        // "150%" and "150" both give 150, which becomes 1.5.
        const double v = std::strtod (utf8.c_str(), &end);
        // A text with no number at its start, such as "abc" or an empty text, leaves end at the
        // start and counts as no value.
        if (end == utf8.c_str())
            return std::nullopt;
        return v / 100.0;
    }
};

// One converter is shared by pointer with the magnification slider. It lives as long as the
// program, so it outlives every page.
MagnificationPercent magnificationPercent;

// A tab label whose radio value is its page index, so selecting it tells the dialog which factory
// to use.
class TabButton : public brel::RadioButton
{
public:
    TabButton (int group, int pageIndex, const juce::String& name, const juce::Font& f)
        : brel::RadioButton (group, pageIndex), text (name), font (f)
    {}

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override
    {
        const bool pointed = isMouseOver (true) || isMouseButtonDown();
        // The text colour is 5 when the tab is selected, 8 while the mouse is over it or pressing
        // it, and 7 otherwise.
        g.setColour (theme::colour (isSelected() ? 5u : (pointed ? 8u : 7u)));
        g.setFont (font);
        g.drawText (text, juce::Rectangle<int> (0, 4, getWidth(), getHeight() - 8), juce::Justification::centredRight,
                    false);
        // A 3-pixel bar at the left edge shows keyboard focus reached with the Tab key in colour
        // 3, or else the selected tab in colour 4. Other tabs draw no bar.
        if (hasKeyboardFocus (false) && focusByTab)
            g.setColour (theme::colour (3));
        else if (isSelected())
            g.setColour (theme::colour (4));
        else
            return;
        g.fillRect (0, 4, 3, getHeight() - 8);
    }

    void focusGained (FocusChangeType cause) override
    {
        // Only focus moved by the Tab key shows the focus bar, so a mouse click on a tab does not.
        focusByTab = cause == focusChangedByTabKey;
        repaint();
    }

    void focusLost (FocusChangeType) override
    {
        focusByTab = false;
        repaint();
    }

private:
    juce::String text;
    juce::Font font;
    bool focusByTab = false;
};

// Owns the tab buttons and the one live page, which sits in a Container to the right of the tabs.
class PreferencesDialog : public juce::Component, public brel::RadioButton::Listener
{
public:
    class Container : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            auto c = theme::colour (0);
            // The page background is theme colour 0 with its saturation multiplied by 0.85.
            g.fillAll (c.withSaturation (c.getSaturation() * 0.85f));
        }
    };

    PreferencesDialog (EditorBase& e, std::vector<PreferencesPageFactory> pages, const juce::String& initialPage)
        : editor (&e), factories (std::move (pages)), container (std::make_unique<Container>())
    {
        // initialPage is matched against the factory names. With no match the first tab opens;
        // with equal names the last one wins.
        int initial = 0;
        for (size_t i = 0; i < factories.size(); ++i)
        {
            tabs.push_back (std::make_unique<TabButton> (23, static_cast<int> (i), factories[i].name, tabFont()));
            if (factories[i].name == initialPage)
                initial = static_cast<int> (i);
        }
        // With no factories there are no tabs and no page, and only the empty container is shown.
        if (! tabs.empty())
        {
            // The tab is selected before any tab has this dialog as a listener. So
            // radioButtonSelected is not called for it, and the first page is built only here.
            tabs[static_cast<size_t> (initial)]->select (false);
            currentPage = factories[static_cast<size_t> (initial)].create();
            if (currentPage != nullptr)
                container->addAndMakeVisible (*currentPage);
            for (auto& t : tabs)
            {
                t->addListener (this);
                addAndMakeVisible (*t);
            }
        }
        addAndMakeVisible (*container);
        setSize (600, 640);
    }

    ~PreferencesDialog() override
    {
        // The page applies its settings as it goes, while the editor is still there.
        currentPage.reset();
    }

    void resized() override
    {
        // Tabs are 28 pixels high from y = 4 in a 120-pixel column, so the third tab sits at y =
        // 60. The container starts 12 pixels to its right, at x = 132.
        for (size_t i = 0; i < tabs.size(); ++i)
            tabs[i]->setBounds (0, 4 + 28 * static_cast<int> (i), 120, 28);
        container->setBounds (132, 0, getWidth() - 132, getHeight());
        if (currentPage != nullptr)
            currentPage->setBounds (container->getLocalBounds());
    }

    void radioButtonSelected (brel::RadioButton*, int, int value) override
    {
        // Values outside the factory list are ignored, and the current page stays.
        if (value < 0 || value >= static_cast<int> (factories.size()))
            return;
        // The new page is built before the old one is destroyed. The old page's destructor stores
        // its settings; the new page then fills the container and takes the keyboard focus.
        auto page = factories[static_cast<size_t> (value)].create();
        currentPage.reset();
        currentPage = std::move (page);
        if (currentPage != nullptr)
            container->addAndMakeVisible (*currentPage);
        resized();
        if (currentPage != nullptr)
            currentPage->grabKeyboardFocus();
    }

private:
    EditorBase* editor;
    std::vector<PreferencesPageFactory> factories;
    std::vector<std::unique_ptr<TabButton>> tabs;
    std::unique_ptr<Container> container;
    std::unique_ptr<juce::Component> currentPage;
};

// Key Bindings page: a search field filters the shortcut editor's list, and two buttons reset
// shortcuts to their defaults.
class KeyBindingsDialog : public juce::Component,
                          public SearchComponent::Listener,
                          public juce::Button::Listener,
                          public juce::AsyncUpdater
{
public:
    explicit KeyBindingsDialog (keyboard::Shortcuts& s)
        : shortcuts (&s),
          filter (std::make_unique<SearchComponent>()),
          editor (std::make_unique<comp::ShortcutEditor> (s)),
          allButton (std::make_unique<juce::TextButton> ("Set All to Default")),
          selectedButton (std::make_unique<juce::TextButton> ("Set Selected to Default"))
    {
        filter->setEscapeAndReturnKeysConsumed (false);
        filter->addListener (this);
        allButton->addListener (this);
        selectedButton->addListener (this);
        addAndMakeVisible (*filter);
        addAndMakeVisible (*editor);
        addAndMakeVisible (*allButton);
        addAndMakeVisible (*selectedButton);
    }

    ~KeyBindingsDialog() override
    {
        // A filter update still queued is dropped before the members it reads are destroyed.
        cancelPendingUpdate();
        filter->removeListener (this);
    }

    void resized() override
    {
        filter->setBounds (8, 8, getWidth() - 16, 24);
        // The list takes the height between the search field and the buttons. At a height of 640
        // it spans y = 36 to 600, and the buttons sit at y = 608.
        editor->setBounds (8, 36, getWidth() - 16, getHeight() - 76);
        allButton->setBounds (8, getHeight() - 32, 128, 24);
        selectedButton->setBounds (144, getHeight() - 32, 148, 24);
    }

    // Each keystroke only marks an update as pending. AsyncUpdater runs handleAsyncUpdate once for
    // all marks made before the message loop gets to it, so fast typing filters the list once.
    void searchTextChanged (SearchComponent*, const juce::String&) override { triggerAsyncUpdate(); }
    void searchUpKey (SearchComponent*) override { editor->selectPreviousRow(); }
    void searchDownKey (SearchComponent*) override { editor->selectNextRow(); }
    void handleAsyncUpdate() override { editor->setFilter (filter->getText()); }

    void buttonClicked (juce::Button* b) override
    {
        if (b == allButton.get())
        {
            // Every command of every category is reset to its default.
            for (int c = 0; c < shortcuts->getNumCategories(); ++c)
                for (int i = 0; i < shortcuts->getNumCommands (c); ++i)
                    shortcuts->resetToDefault (shortcuts->getCommandId (c, i));
        }
        else if (b == selectedButton.get())
        {
            for (auto& id : editor->getSelectedIds())
                shortcuts->resetToDefault (id);
        }
        else
            return;
        // Listeners hear one change after all the resets, not one per command. A click on any
        // other button returns before this.
        shortcuts->sendChange();
    }

private:
    keyboard::Shortcuts* shortcuts;
    std::unique_ptr<SearchComponent> filter;
    std::unique_ptr<comp::ShortcutEditor> editor;
    std::unique_ptr<juce::TextButton> allButton;
    std::unique_ptr<juce::TextButton> selectedButton;
};

// Appearance page: the magnification slider only records a pending scale, which is applied when
// the page is destroyed. A new graphics driver is set as soon as it is chosen.
class AppearanceDialog : public juce::Component, public AbstractRotary::Listener, public DropDown::Listener
{
public:
    explicit AppearanceDialog (EditorBase& e)
        : editor (&e),
          scaleCaption (theme::createCaptionLabel ("Magnification", 1)),
          scaleText (makeParagraph ("Proportionally scale the entire user interface. Changes will not take affect "
                                    "until this dialog is closed.")),
          slider (std::make_unique<theme::FlatSlider> (&magnificationPercent, 40)),
          pendingScale (e.getUiScale()),
          engineCaption (theme::createCaptionLabel ("Graphics Driver", 1)),
          engineText (makeParagraph ("Sets the graphics driver that will be used to render the Pellin2 interface.")),
          engines (std::make_unique<theme::FlatDropDown>())
    {
        // The range is 0.5 to 2.0 in steps of 0.1, shown through magnificationPercent as 50% to
        // 200%, with 100% as the default.
        slider->setMinimum (0.5, false);
        slider->setMaximum (2.0, false);
        slider->setInterval (0.1, false);
        slider->setDefaultValue (1.0);
        slider->setValue (e.getUiScale(), false);
        slider->addListener (this);

        std::vector<DropDown::Item> items;
        const auto names = e.getRenderingEngines();
        // Each driver's item id is its index in the editor's list, and the current driver is
        // selected by that id.
        for (int i = 0; i < names.size(); ++i)
            items.push_back (DropDown::makeItem (i, names[i]));
        engines->setItems (items);
        engines->setSelectedId (e.getCurrentRenderingEngine(), false);
        engines->addListener (this);

        for (juce::Component* c :
             { static_cast<juce::Component*> (scaleCaption.get()), static_cast<juce::Component*> (scaleText.get()),
               static_cast<juce::Component*> (slider.get()), static_cast<juce::Component*> (engineCaption.get()),
               static_cast<juce::Component*> (engineText.get()), static_cast<juce::Component*> (engines.get()) })
            addAndMakeVisible (c);
    }

    ~AppearanceDialog() override
    {
        slider->removeListener (this);
        engines->removeListener (this);
        // The scale is set only when it differs from the editor's, that is, after a drag that
        // ended on a new value.
        if (pendingScale != editor->getUiScale())
            editor->setUiScale (pendingScale);
    }

    void resized() override
    {
        scaleCaption->setBounds (8, 8, 200, 20);
        scaleText->setTopLeftPosition (8, 32);
        scaleText->setWidth (getWidth() - 16);
        slider->setBounds (24, 68, getWidth() - 48, 22);
        engineCaption->setBounds (8, 100, 200, 20);
        engineText->setTopLeftPosition (8, 124);
        engineText->setWidth (getWidth() - 16);
        // The drop-down is placed 8 pixels below the paragraph's bottom, which is read after the
        // paragraph's width has been set.
        engines->setBounds (8, engineText->getBottom() + 8, 200, 22);
    }

    // Only the end of a drag updates the pending scale; values passed during the drag are not
    // kept.
    void rotaryDragEnded (AbstractRotary*) override { pendingScale = slider->getValue(); }
    void dropDownChanged (DropDown*, int id) override { editor->setRenderingEngine (id); }

private:
    EditorBase* editor;
    std::unique_ptr<juce::Label> scaleCaption;
    std::unique_ptr<Paragraph> scaleText;
    std::unique_ptr<theme::FlatSlider> slider;
    double pendingScale;
    std::unique_ptr<juce::Label> engineCaption;
    std::unique_ptr<Paragraph> engineText;
    std::unique_ptr<theme::FlatDropDown> engines;
};

// Author page: shows the stored default author and writes the field's text back when the page is
// destroyed. With null settings the field starts empty and nothing is written.
class LibraryDialog : public juce::Component
{
public:
    explicit LibraryDialog (juce::PropertySet* s)
        : caption (theme::createCaptionLabel ("Default Author Name", 1)),
          text (makeParagraph ("The name specified below will be used as the default author for any new presets.")),
          nameField (std::make_unique<brel::StyledTextEditor>()),
          settings (s)
    {
        if (settings != nullptr)
            nameField->setText (settings::getAuthor (settings), false);
        addAndMakeVisible (*caption);
        addAndMakeVisible (*text);
        addAndMakeVisible (*nameField);
    }

    ~LibraryDialog() override
    {
        if (settings != nullptr)
            settings::setAuthor (settings, nameField->getText());
    }

    void resized() override
    {
        caption->setBounds (8, 8, 200, 20);
        text->setTopLeftPosition (8, 32);
        text->setWidth (getWidth() - 16);
        nameField->setBounds (8, text->getBottom() + 4, 200, 22);
    }

private:
    std::unique_ptr<juce::Label> caption;
    std::unique_ptr<Paragraph> text;
    std::unique_ptr<brel::StyledTextEditor> nameField;
    juce::PropertySet* settings;
};

// MIDI Learn page: two radio buttons of group 77 choose omni or per-channel learning. The choice
// is stored in the mappings when the page is destroyed.
class MidiLearnDialog : public juce::Component
{
public:
    explicit MidiLearnDialog (MidiMappings& m)
        : caption (theme::createCaptionLabel ("MIDI Learn Channel", 1)),
          text (makeParagraph ("When mapping controls to MIDI messages, controls can listen to either a specific "
                               "controller on any MIDI channel (omni mode), or only on the MIDI channel of the "
                               "original MIDI message.")),
          omni (std::make_unique<brel::TextRadioButton> ("Omni", 77, 0)),
          perChannel (std::make_unique<brel::TextRadioButton> ("Per-channel", 77, 0)),
          mappings (&m)
    {
        addAndMakeVisible (*caption);
        addAndMakeVisible (*text);
        addAndMakeVisible (*omni);
        addAndMakeVisible (*perChannel);
        (m.isPerChannel() ? perChannel : omni)->select (false);
    }

    // Per-channel is stored as true whenever omni is not selected.
    ~MidiLearnDialog() override { mappings->setPerChannel (! omni->isSelected()); }

    void resized() override
    {
        caption->setBounds (8, 8, 200, 20);
        text->setTopLeftPosition (8, 32);
        text->setWidth (getWidth() - 16);
        omni->setBounds (24, text->getBottom() + 8, omni->getIdealWidth(), 22);
        perChannel->setBounds (24, omni->getBottom() + 4, perChannel->getIdealWidth(), 22);
    }

private:
    std::unique_ptr<juce::Label> caption;
    std::unique_ptr<Paragraph> text;
    std::unique_ptr<brel::TextRadioButton> omni;
    std::unique_ptr<brel::TextRadioButton> perChannel;
    MidiMappings* mappings;
};
} // namespace

// Without a window the page is an empty component. Otherwise the processor's input and output
// channel counts are handed to the device selector, or 2 and 2 when there is no processor.
PreferencesPageFactory makeDevicesPreferencesPageFactory (StandaloneAppWindow* window)
{
    return { "Devices", [window]() -> std::unique_ptr<juce::Component> {
                if (window == nullptr)
                    return std::make_unique<juce::Component>();
                int inputs = 2, outputs = 2;
                if (auto* p = window->getProcessor())
                {
                    inputs = p->getTotalNumInputChannels();
                    outputs = p->getTotalNumOutputChannels();
                }
                return std::make_unique<wex::AudioDeviceSelectorComponent> (window->getDeviceManager(), 0, inputs, 0,
                                                                            outputs, true, false, true, false);
            } };
}

// These factories keep references to the objects they are given, so those objects must outlive
// every page the factories build.
PreferencesPageFactory makeKeybindingsPreferencesPageFactory (keyboard::Shortcuts& shortcuts)
{
    return { "Key Bindings",
             [&shortcuts] { return std::unique_ptr<juce::Component> (new KeyBindingsDialog (shortcuts)); } };
}

PreferencesPageFactory makeAppearancePreferencesPageFactory (EditorBase& editor)
{
    return { "Appearance", [&editor] { return std::unique_ptr<juce::Component> (new AppearanceDialog (editor)); } };
}

PreferencesPageFactory makeLibraryPreferencesPageFactory (juce::PropertySet* settings)
{
    return { "Author", [settings] { return std::unique_ptr<juce::Component> (new LibraryDialog (settings)); } };
}

PreferencesPageFactory makeMidiMappingPreferencesPageFactory (MidiMappings& mappings)
{
    return { "MIDI Learn", [&mappings] { return std::unique_ptr<juce::Component> (new MidiLearnDialog (mappings)); } };
}

// Tabs appear in this order: Devices, only in the standalone app with a window; then Appearance,
// Key Bindings and Author; and MIDI Learn, only when the editor has mappings.
std::vector<PreferencesPageFactory> getPreferencesPages (EditorBase& editor)
{
    std::vector<PreferencesPageFactory> pages;
    if (juce::JUCEApplicationBase::isStandaloneApp())
        if (auto* window = StandaloneAppWindow::getInstance())
            pages.push_back (makeDevicesPreferencesPageFactory (window));
    pages.push_back (makeAppearancePreferencesPageFactory (editor));
    pages.push_back (makeKeybindingsPreferencesPageFactory (editor.getShortcuts()));
    pages.push_back (makeLibraryPreferencesPageFactory (editor.getProcessCoreCallback().getSettings()));
    if (auto* mappings = editor.getMidiMappings())
        pages.push_back (makeMidiMappingPreferencesPageFactory (*mappings));
    return pages;
}

// Returns a new dialog that the caller owns.
juce::Component* createPreferencesDialog (EditorBase& editor, std::vector<PreferencesPageFactory> pages,
                                          const juce::String& initialPage)
{
    return new PreferencesDialog (editor, std::move (pages), initialPage);
}

void showPreferences (EditorBase& editor, const juce::String& initialPage)
{
    // The page list comes from the editor's getPreferencesPages. No callback is given, since each
    // page stores its own settings as it is destroyed with the window.
    auto* dialog = createPreferencesDialog (editor, editor.getPreferencesPages(), initialPage);
    showModalDialog ("Preferences", dialog, &editor, editor.getUiScale(), nullptr, true,
                     juce::DocumentWindow::closeButton);
}
