/*
 * Sets the toolkit's colours on JUCE's colour ids in the constructor, returns the theme's fonts
 * for buttons, combo boxes, menus and alerts, and installs the one shared instance as JUCE's
 * default look-and-feel. The instance is created through the singleton on first use and cleared
 * from it when destroyed, which the deferred install relies on.
 */
#include "toolkit/lookandfeel/WexLookAndFeel.h"

#include "storage/packages/FontHolder.h"
#include "toolkit/theme/Theme.h"

#include <juce_gui_extra/juce_gui_extra.h>

// Defines the static storage behind getInstance and getInstanceWithoutCreating.
JUCE_IMPLEMENT_SINGLETON (WexLookAndFeel)

WexLookAndFeel::WexLookAndFeel()
{
    // The alert helpers rely on alerts drawn by this class, never the platform's own dialogs.
    setUsingNativeAlertWindows (false);

    using theme::colour;

    // Popup menus sit just brighter than colour (0), which alert windows use as it is.
    setColour (juce::PopupMenu::backgroundColourId, colour (0).brighter (0.025f));
    setColour (juce::PopupMenu::textColourId, colour (5));
    setColour (juce::PopupMenu::highlightedTextColourId, colour (5));
    setColour (juce::PopupMenu::headerTextColourId, colour (5));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff1565c0));
    setColour (juce::TextButton::textColourOnId, colour (5));
    setColour (juce::TextButton::textColourOffId, colour (5));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff383838));
    setColour (juce::TextButton::buttonOnColourId, colour (4));
    // Zero alpha: drawable buttons that are on paint no background fill.
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00000000));
    setColour (juce::Label::textColourId, colour (5));
    setColour (juce::TextEditor::textColourId, colour (5));
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff202020));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff1976d2));
    setColour (juce::TextEditor::highlightedTextColourId, colour (5));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff4a4a4a));
    setColour (juce::TextEditor::focusedOutlineColourId, colour (4));
    // Zero alpha, as for the scroll bar track and the list outline below, so none of these shows.
    setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffffffff));
    setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xfffafafa));
    setColour (juce::CodeEditorComponent::highlightColourId, juce::Colour (0xffc4c4c4));
    setColour (juce::CodeEditorComponent::lineNumberTextId, juce::Colour (0xff404040));
    setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffa0a0a0));
    setColour (juce::FileChooserDialogBox::titleTextColourId, juce::Colour (0xffffffff));
    setColour (juce::AlertWindow::backgroundColourId, colour (0));
    setColour (juce::AlertWindow::textColourId, colour (5));
    setColour (juce::ColourSelector::backgroundColourId, juce::Colour (0xff484848));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff4a4a4a));
    setColour (juce::ComboBox::textColourId, colour (5));
    setColour (juce::TreeView::backgroundColourId, juce::Colour (0xff4a4a4a));
    setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colour (0xff8099b7));
    setColour (juce::ListBox::backgroundColourId, colour (1));
    setColour (juce::ListBox::textColourId, colour (5));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xfff0f0f0));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff101010));
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, colour (2));
}

// Clearing the holder makes getInstanceWithoutCreating return null once the instance is gone, so a
// posted install finds nothing and skips.
WexLookAndFeel::~WexLookAndFeel() { clearSingletonInstance(); }

void WexLookAndFeel::installAsDefault()
{
    // getInstance creates the instance when none exists; a null result leaves nothing to install.
    if (getInstance() == nullptr)
        return;

    // Looked up again when the call runs: the instance may have been deleted at shut-down meanwhile.
    auto install = [] {
        // The comparison makes a repeated call do nothing once this instance is the default.
        if (auto* instance = getInstanceWithoutCreating())
            if (&juce::LookAndFeel::getDefaultLookAndFeel() != instance)
                juce::LookAndFeel::setDefaultLookAndFeel (instance);
    };

    // setDefaultLookAndFeel runs only on the message thread: directly when already there,
    // otherwise through a posted call.
    if (juce::MessageManager::existsAndIsCurrentThread())
        install();
    else
        juce::MessageManager::callAsync (install);
}

// Buttons and combo boxes share the packaged default height; menus and alerts use sizes from
// getFontSize, with the alert title in bold.
juce::Font WexLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return theme::regularFont (FontHolder::defaultHeight);
}

juce::Font WexLookAndFeel::getComboBoxFont (juce::ComboBox&) { return theme::regularFont (FontHolder::defaultHeight); }

juce::Font WexLookAndFeel::getPopupMenuFont() { return theme::regularFont (getFontSize (1)); }

juce::Font WexLookAndFeel::getAlertWindowMessageFont() { return theme::regularFont (getFontSize (0)); }

// Same font as the alert message.
juce::Font WexLookAndFeel::getAlertWindowFont() { return getAlertWindowMessageFont(); }

juce::Font WexLookAndFeel::getAlertWindowTitleFont() { return theme::boldFont (getFontSize (2)); }
