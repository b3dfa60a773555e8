/*
 * Builds, places and removes the editor frame's header and footer. createHeader puts the header
 * strip on the body and fills it with the text buttons the editor listens to, the step and
 * undo/redo buttons from the widget maker, and the options icon. It adds a footer with the MIDI
 * indicator and tempo widget as the options and wrapper allow. It then registers each header
 * control with headerLayout and sets their keyboard focus order. layoutHeaderAndFooter fits both
 * strips to the content width on each layout.
 */
#include "editor/frame/EditorBase.h"

#include "core/plugin/PluginCore.h"
#include "core/plugin/WrapperType.h"
#include "core/presets/PresetAttributes.h"
#include "core/util/ModifiedFlag.h"
#include "editor/commands/SvgCommandButton.h"
#include "editor/commands/UndoRedoButton.h"
#include "editor/frame/EditorUnits.h"
#include "editor/frame/TopMenuButton.h"
#include "editor/meters/MidiIndicator.h"
#include "editor/text/ProgramNameComponent.h"
#include "editor/text/TempoWidget.h"
#include "editor/widgets/WidgetFactory.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/svg/DrawableSearch.h"
#include "toolkit/svg/GroupActions.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/SvgPushButton.h"

#include <utility>

namespace
{
/** Header icon colours: the resting one and two dimmer shades for pointer feedback (the preset
    step buttons dim less while pressed, the options button while hovered). */
constexpr juce::uint32 iconColour = 0xffd8d8d8;
constexpr juce::uint32 iconDimColour = 0xffc8c8c8;
constexpr juce::uint32 iconDimmerColour = 0xffc0c0c0;

/** A copy of a packaged icon with its group "icon" filled in the colour. */
std::shared_ptr<const juce::Drawable> recolouredIcon (const juce::String& path, juce::uint32 colour)
{
    std::shared_ptr<juce::Drawable> copy = SvgResourceHolder::getInstance()->getCopy (path);
    gfx::FillGroupAction fill { juce::Colour (colour) };
    gfx::applyToGroup (copy.get(), "icon", fill);
    return copy;
}

// Gaps lie before and after the slot: the previous button's headerItem (14, 22, 8, 4) leaves 8 on
// its left and 4 before the name.
RowLayout::Spec headerItem (int width, int height, int gapBefore, int gapAfter)
{
    RowLayout::Spec slot (width, height);
    slot.setGapBefore (gapBefore);
    slot.setGapAfter (gapAfter);
    return slot;
}

/** The footer: a plain strip that draws nothing of its own and passes clicks on to its parts. */
class Footer : public juce::Component
{
public:
    // Clicks on the bare strip pass through to whatever lies under it, while the footer's own
    // widgets still receive theirs.
    Footer() { setInterceptsMouseClicks (false, true); }
};
} // namespace

void EditorBase::createHeader()
{
    auto& body = getBody();

    header = std::make_unique<HeaderComponent> (frameOptions.headerShadow, frameOptions.headerColour,
                                                frameOptions.headerAccentLine);
    body.addAndMakeVisible (*header);
    // The width is provisional; layoutHeaderAndFooter stretches it to the content width and keeps
    // this height.
    header->setBounds (0, 0, editorunits::designWidth, frameOptions.headerHeight);
    // Product panels are added to the body later; the header stays in front of them.
    header->setAlwaysOnTop (true);

    newButton = std::make_unique<TopMenuButton> ("New");
    newButton->addListener (this);
    header->addAndMakeVisible (*newButton);

    previousButton = createPresetStepButton (ProgramNameComponent::previousPresetCommand, "framework/prev.svg");

    programName = std::make_unique<ProgramNameComponent> (&coreCommands);
    header->addAndMakeVisible (*programName);

    nextButton = createPresetStepButton (ProgramNameComponent::nextPresetCommand, "framework/next.svg");

    // The widget maker returns a plain component. If it is not an UndoRedoButton, the slot stays
    // null and nothing is added to the header.
    auto makeUndoRedo = [this] (int widgetId, bool redo) {
        std::unique_ptr<UndoRedoButton> button (dynamic_cast<UndoRedoButton*> (
            widgetMaker->createInParent (0, UndoRedoButton::typeId, widgetId, {}, 0, 0, true)));

        if (button != nullptr)
        {
            button->setInsets (2, 2, 2, 2);
            button->setRedo (redo);
            header->addAndMakeVisible (*button);
        }

        return button;
    };

    undoButton = makeUndoRedo (undoButtonId, false);
    redoButton = makeUndoRedo (redoButtonId, true);

    // The three text buttons differ only in their text, picked by which member is being filled.
    for (auto* slot : { &abButton, &saveButton, &saveAsButton })
    {
        const char* text = slot == &abButton ? "A/B" : slot == &saveButton ? "Save" : "Save as...";
        *slot = std::make_unique<TopMenuButton> (text);
        (*slot)->addListener (this);
        header->addAndMakeVisible (**slot);
    }

    optionsButton = std::make_unique<brel::SvgPushButton>();
    optionsButton->setDrawable (brel::Button::normal,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconColour)));
    optionsButton->setDrawable (brel::Button::over,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconDimColour)));
    optionsButton->setDrawable (brel::Button::down,
                                gfx::loadIcon ("framework/settings.svg", juce::Colour (iconDimmerColour)));
    optionsButton->setInset (3.0f);
    header->addAndMakeVisible (*optionsButton);
    optionsButton->addListener (this);

    if (frameOptions.showFooter)
    {
        footer = std::make_unique<Footer>();
        // Until the first layout the footer sits 1 in from each side; with default options it
        // spans y 621 to 645.
        footer->setBounds (1, editorunits::designHeight - frameOptions.footerHeight, editorunits::designWidth - 2,
                           frameOptions.footerHeight);
        footer->setAlwaysOnTop (true);
        body.addAndMakeVisible (*footer);

        // A VST3 host shows MIDI activity itself.
        if (pluginCore.getWrapperNumber() != wrapper::vst3)
        {
            midiIndicator = std::make_unique<MidiIndicator> (frameOptions.darkFooter, *frameListeners);
            footer->addAndMakeVisible (*midiIndicator);

            // The tempo widget exists only alongside the indicator, in the standalone wrapper.
            if (pluginCore.getWrapperNumber() == wrapper::standalone)
            {
                tempoWidget = std::make_unique<TempoWidget> (frameListeners.get(), frameOptions.darkFooter);
                footer->addAndMakeVisible (*tempoWidget);
            }
        }
    }

    headerLayout.setMargins (8);
    headerLayout.add (newButton.get(), headerItem (32, 22, 8, 8));
    headerLayout.add (previousButton.get(), headerItem (14, 22, 8, 4));
    headerLayout.add (programName.get(), headerItem (240, 28, 4, 4));
    headerLayout.add (nextButton.get(), headerItem (14, 22, 4, 4));
    headerLayout.add (undoButton.get(), headerItem (22, 22, 12, 3));
    headerLayout.add (redoButton.get(), headerItem (22, 22, 3, 12));
    headerLayout.add (abButton.get(), headerItem (26, 22, 8, 8));
    headerLayout.add (saveButton.get(), headerItem (40, 22, 8, 8));
    headerLayout.add (saveAsButton.get(), headerItem (52, 22, 8, 8));
    auto optionsItem = headerItem (22, 22, 2, 2);
    optionsItem.setAtEnd (1);
    headerLayout.add (optionsButton.get(), optionsItem);

    // Tab follows the header left to right; the options button's 1000 puts it after every lower
    // order.
    const std::pair<juce::Component*, int> focusOrder[] = { { newButton.get(), 1 },    { previousButton.get(), 2 },
                                                            { programName.get(), 3 },  { nextButton.get(), 4 },
                                                            { undoButton.get(), 5 },   { redoButton.get(), 6 },
                                                            { abButton.get(), 7 },     { saveButton.get(), 8 },
                                                            { saveAsButton.get(), 9 }, { optionsButton.get(), 1000 } };

    for (const auto& [component, order] : focusOrder)
        if (component != nullptr)
            component->setExplicitFocusOrder (order);

    // The resizer belongs to the editor itself, not to the body, and keeps sizes within
    // sizeLimits.
    cornerResizer = std::make_unique<juce::ResizableCornerComponent> (this, &sizeLimits);
    addAndMakeVisible (*cornerResizer);
}

// The command id is passed as the widget id. Returns null, adding nothing, if the maker does not
// give an SvgCommandButton. Three recoloured copies serve the resting and two feedback states.
std::unique_ptr<SvgCommandButton> EditorBase::createPresetStepButton (int commandId, const juce::String& iconPath)
{
    std::unique_ptr<SvgCommandButton> button (dynamic_cast<SvgCommandButton*> (
        widgetMaker->createInParent (0, SvgCommandButton::typeId, commandId, {}, 0, 0, true)));

    if (button == nullptr)
        return nullptr;

    header->addAndMakeVisible (*button);
    button->setInsets (5, 3, 5, 3);
    button->setDrawables (recolouredIcon (iconPath, iconColour), recolouredIcon (iconPath, iconDimColour),
                          recolouredIcon (iconPath, iconDimmerColour));
    return button;
}

void EditorBase::deleteHeaderAndFooter()
{
    // Children go before the strip that holds them: the footer's widgets, then the footer, then
    // the header's controls, then the header.
    tempoWidget.reset();
    midiIndicator.reset();
    footer.reset();

    redoButton.reset();
    undoButton.reset();
    nextButton.reset();
    previousButton.reset();
    optionsButton.reset();
    saveAsButton.reset();
    saveButton.reset();
    abButton.reset();
    newButton.reset();
    programName.reset();
    header.reset();
}

void EditorBase::layoutHeaderAndFooter()
{
    // Both strips take the content's width on every layout; the header keeps its height.
    const auto contentWidth = frameContent->getWidth();

    if (header != nullptr)
    {
        header->setBounds (0, 0, contentWidth, header->getHeight());
        headerLayout.layout (header->getLocalBounds());
    }

    if (footer != nullptr)
    {
        footer->setBounds (0, editorunits::designHeight - frameOptions.footerHeight, contentWidth,
                           frameOptions.footerHeight);
        const auto footerWidth = footer->getWidth();
        // The footer fills from the right. With a width of 862, the indicator takes x 832 to 854
        // and the tempo widget x 765 to 829, three short of it.
        auto x = footerWidth - 8;

        if (midiIndicator != nullptr)
        {
            x = footerWidth - 31;
            midiIndicator->setBounds (footerWidth - 30, 0, 22, 22);
        }

        if (tempoWidget != nullptr)
            tempoWidget->setBounds (x - 66, 0, 64, 22);
    }
}

void EditorBase::updateProgramName()
{
    if (programName == nullptr)
        return;

    auto text = documentAttributes.getName();

    // Without a modified flag, no star is ever added.
    if (coreModifiedFlag != nullptr && coreModifiedFlag->isModified())
        text << "*";

    programName->setPresetName (text);
}
