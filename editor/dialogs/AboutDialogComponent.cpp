/*
 * Builds the about box: a logo over a read-only text that lists versions, platform, build time,
 * contact settings and notices. The free functions in the about namespace assemble that text. The
 * component lays out the logo at the top right with the text below it. A mouse release on the
 * component ends the modal state of the enclosing dialog window. showAboutBox fills the box from
 * the editor and its processor core and shows it modally.
 */
#include "editor/dialogs/AboutDialogComponent.h"

#include "core/interfaces/ProcessCoreCallback.h"
#include "editor/dialogs/ModalDialog.h"
#include "editor/frame/EditorBase.h"
#include "storage/ProductInfo.h"
#include "storage/packages/FontHolder.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/widgets/SvgComp.h"

namespace about
{
// The cases follow the wrapper type values the header names. Every other value, zero included,
// gives "undefined".
juce::String getFormatName (int wrapperType)
{
    switch (wrapperType)
    {
        case 1:
            return "VST";
        case 2:
            return "VST3";
        case 3:
            return "Audio Unit";
        case 4:
            return "Audio Unit 3";
        case 5:
            return "RTAS";
        case 6:
            return "AAX";
        case 7:
            return "standalone application";
        default:
            return "undefined";
    }
}

// Each part is chosen by the preprocessor, so the text names the target of the build, not the
// machine it runs on.
juce::String getPlatformName()
{
#if JUCE_LINUX
    juce::String system ("Linux");
#elif JUCE_MAC
    juce::String system ("macOS");
#elif JUCE_WINDOWS
    juce::String system ("Windows");
#else
    juce::String system ("unknown system");
#endif

#if JUCE_INTEL
    juce::String processor ("x86");
#elif JUCE_ARM
    juce::String processor ("ARM");
#else
    juce::String processor ("unknown processor");
#endif

#if JUCE_64BIT
    const char* width = "64-bit";
#else
    const char* width = "32-bit";
#endif

    return system + " " + processor + " " + width;
}

// Both macros are fixed when this file is compiled, so a build that does not recompile it keeps
// the older time.
juce::String getBuildTime() { return juce::String (__TIME__) + " " + juce::String (__DATE__); }

// A null settings object gives the default, and so does a key the settings lack.
juce::String getWebsite (const juce::PropertySet* settings)
{
    return settings != nullptr ? settings->getValue (websiteKey, defaultWebsite) : juce::String (defaultWebsite);
}

juce::String getSupportEmail (const juce::PropertySet* settings)
{
    return settings != nullptr ? settings->getValue (supportEmailKey, defaultSupportEmail)
                               : juce::String (defaultSupportEmail);
}

// Each line() call appends its text and a line feed, so an empty one leaves a blank line between
// blocks.
juce::String makeText (int wrapperType, const juce::String& engineVersion, const juce::PropertySet* settings)
{
    juce::String t;
    auto line = [&t] (const juce::String& s) { t << s << "\n"; };

    line ("Version " + juce::String (product::version));
    line ("Interface engine 3.1.2 ");
    line ("Audio engine " + engineVersion);
    line ("Platform " + getPlatformName() + " " + getFormatName (wrapperType));
    line ("Build time: " + getBuildTime());
    line ({});
    line ("website: " + getWebsite (settings));
    line ("email: " + getSupportEmail (settings));
    line ({});
    // The product is built on JUCE under the GPL, so it is distributed under the same licence and
    // reserves no further rights.
    line ("Copyright " + juce::String (product::vendor) + ".");
    line (juce::String (product::name) + " is free software, distributed under the GNU General Public License, "
          "version 3, without any warranty.");
    line ({});
    line ("VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.");
    line ("ASIO is a trademark and software of Steinberg Media Technologies GmbH.");
    line ("This software uses libpng, zlib, FreeType and JUCE.");
    line ({});
    line (juce::String (juce::CharPointer_UTF8 ("Lato, copyright (c) 2010-2011 \xc5\x81ukasz Dziedzic, licensed "
                                                "under the SIL Open Font License, Version 1.1.")));
    line ("Open Sans, digitized data copyright (c) 2010-2011 Google Corporation, licensed under the Apache "
          "License, Version 2.0.");
    return t;
}
} // namespace about

// The packaged logo is copied here and handed to the other constructor, which owns it from then
// on.
AboutDialogComponent::AboutDialogComponent (int wrapperType, const juce::String& engineVersion,
                                            const juce::PropertySet* settings)
    : AboutDialogComponent (wrapperType, engineVersion, settings,
                            SvgResourceHolder::getInstance()->getCopy ("plugin/logo.svg"))
{}

AboutDialogComponent::AboutDialogComponent (int wrapperType, const juce::String& engineVersion,
                                            const juce::PropertySet* settings,
                                            std::unique_ptr<juce::Drawable> logoDrawable)
{
    logo = std::make_unique<brel::SvgComp> (std::move (logoDrawable));
    // The height is the width times the logo's aspect ratio, so the logo keeps its shape at 250
    // units wide.
    logo->setSize (logoWidth, static_cast<int> (logoWidth * logo->getAspectRatio()));
    // A click on the logo closes the box like one on the margins.
    logo->setInterceptsMouseClicks (false, false);

    text = std::make_unique<juce::TextEditor>();
    text->setReadOnly (true);
    text->setMultiLine (true, true);
    text->setScrollbarsShown (true);
    text->setCaretVisible (false);
    text->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    text->setColour (juce::TextEditor::textColourId, theme::colour (5));
    text->setFont (FontHolder::getInstance()->getRegularTypeface().withHeight (getFontSize (1)));
    // The false argument sets the text without notifying the editor's listeners.
    text->setText (about::makeText (wrapperType, engineVersion, settings), false);

    addAndMakeVisible (*text);
    addAndMakeVisible (*logo);
    setSize (defaultWidth, defaultHeight);
}

AboutDialogComponent::~AboutDialogComponent()
{
    text.reset();
    logo.reset();
}

// The text starts 30 units below the logo's height. For example, a 100-unit logo in the default
// 400 by 300 box leaves the text at x 4, y 130, 396 wide and 160 high.
void AboutDialogComponent::resized()
{
    logo->setTopRightPosition (getWidth() - 10, 10);

    auto area = getLocalBounds();
    area.removeFromTop (logo->getHeight() + 20);
    area.removeFromTop (10);
    area.removeFromBottom (10);
    area.removeFromLeft (4);
    text->setBounds (area);
}

void AboutDialogComponent::mouseUp (const juce::MouseEvent&)
{
    // Outside a DialogWindow nothing happens. Inside one, the modal state ends with result 1.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (1);
}

void showAboutBox (EditorBase& editor)
{
    auto& core = editor.getProcessCoreCallback();
    auto* box = new AboutDialogComponent (editor.getWrapperNumber(), core.getEngineVersion(), core.getSettings());
    // The box and the UI scale go to showModalDialog with an empty callback argument, and only a
    // close button shows in the title bar.
    showModalDialog ("About " + juce::String (product::name), box, &editor, editor.getUiScale(), {}, true,
                     juce::DocumentWindow::closeButton);
}
