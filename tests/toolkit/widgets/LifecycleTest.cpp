/*
 * Builds one of every widget in a real window, lays them out in rows, resizes them, opens a
 * TextDisplay editor and a HoverBox, takes a snapshot of each widget and then tears everything
 * down. The teardown order, widgets first and then the window before the loop runs again, is the
 * path the sanitiser and the leak detector watch.
 */
#include "tests/toolkit/widgets/WidgetTestSupport.h"
#include "toolkit/layout/RowLayoutComp.h"
#include "toolkit/svg/IconLoader.h"
#include "toolkit/widgets/Block.h"
#include "toolkit/widgets/HeaderComponent.h"
#include "toolkit/widgets/HoverBox.h"
#include "toolkit/widgets/Paragraph.h"
#include "toolkit/widgets/SearchComponent.h"
#include "toolkit/widgets/SplitterBar.h"
#include "toolkit/widgets/SvgComp.h"
#include "toolkit/widgets/SvgRadioButton.h"
#include "toolkit/widgets/SvgToggleButton.h"
#include "toolkit/widgets/TextDisplay.h"
#include "toolkit/widgets/TextRadioButton.h"
#include "toolkit/widgets/TextToggleButton.h"
#include "toolkit/widgets/TitleContainerComp.h"
#include "toolkit/widgets/WexTreeView.h"

using namespace widgettest;

// Every widget of the library is made, shown, resized, painted and destroyed in a real window;
// the sanitiser build and JUCE's leak detector check that nothing leaks or outlives its owner.
TEST (WidgetLifecycle, EveryWidgetIsCreatedShownResizedAndDestroyed)
{
    auto window = std::make_unique<TestWindow> (600, 400);
    std::vector<std::unique_ptr<juce::Component>> widgets;

    widgets.push_back (std::make_unique<components::Block> (juce::Colour (0x80ff0000)));
    widgets.push_back (std::make_unique<brel::SvgPushButton> ("framework/search.svg"));
    widgets.push_back (std::make_unique<brel::SvgToggleButton> ("framework/checked.svg", "framework/unchecked.svg"));
    widgets.push_back (std::make_unique<brel::SvgRadioButton> (1, 2, "framework/list.svg"));
    widgets.push_back (std::make_unique<brel::TextRadioButton> ("Radio", 1, 3));
    widgets.push_back (std::make_unique<brel::TextToggleButton> ("On", "Off"));
    widgets.push_back (std::make_unique<SearchComponent>());
    widgets.push_back (std::make_unique<Paragraph>());
    widgets.push_back (std::make_unique<TextDisplay>());
    widgets.push_back (std::make_unique<TitleContainerComp> (std::make_unique<juce::Component>()));
    widgets.push_back (std::make_unique<brel::SvgComp> (gfx::loadIcon ("plugin/logo.svg", juce::Colours::white)));
    widgets.push_back (std::make_unique<HeaderComponent> (true, juce::Colours::darkgrey, true));
    widgets.push_back (std::make_unique<WexTreeView>());
    widgets.push_back (std::make_unique<RowLayoutComp>());

    SplitLayout split (true, 1, 100, false, 20);
    widgets.push_back (std::make_unique<SplitterBar> (split));

    // Index 8 is the TextDisplay in push order; this index must change if the list above is
    // reordered.
    auto* text = dynamic_cast<TextDisplay*> (widgets[8].get());
    text->setMultiLine (true);
    text->setText ("several\nlines\nof\ntext\nthat\noverflow");

    // Each widget gets its own 24-unit row, 25 units below the previous one.
    int y = 0;

    for (auto& w : widgets)
    {
        window->addAndMakeVisible (*w);
        w->setBounds (10, y, 120, 24);
        y += 25;
    }

    pump (50);

    for (auto& w : widgets)
        w->setSize (220, 60);

    // An open editor and an open hover box are part of what the teardown below must clean up.
    text->showEditor();
    auto box = HoverBox::show (std::make_unique<Paragraph>(), window.get(), { 300, 20, 0, 0 }, true);
    pump (50);

    // A snapshot of each widget must have a width other than zero after the resize.
    for (auto& w : widgets)
        EXPECT_NE (w->createComponentSnapshot (w->getLocalBounds()).getWidth(), 0);

    ASSERT_NE (box, nullptr);
    HoverBox::close (box);
    text->hideEditor (false);
    // The widgets are destroyed while the window still exists.
    widgets.clear();

    // The window goes before the message loop runs again, as when an editor closes at once.
    window.reset();
    pump (50);
    // The box was closed earlier and its parent is gone; after the loop runs, its handle is null.
    EXPECT_EQ (box, nullptr);
}
