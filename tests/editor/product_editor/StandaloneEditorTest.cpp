#include "tests/editor/product_editor/ProductEditorTestSupport.h"

#include "core/plugin/WrapperType.h"
#include "editor/meters/WexVUMeter.h"
#include "editor/text/TempoWidget.h"
#include "editor/widgets/WidgetFactory.h"
#include "standalone/StandaloneAppWindow.h"

using namespace producteditortest;

TEST (StandaloneEditor, TheProgramWindowShowsTheProductEditorAsItsContent)
{
    auto window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
    ASSERT_NE (window->getPluginCore(), nullptr);
    EXPECT_EQ (window->getPluginCore()->getWrapperNumber(), wrapper::standalone);

    auto* editor = dynamic_cast<UIEditor*> (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window->getPluginCore()->getActiveEditor(), editor);
    EXPECT_EQ (editor->getWidth(), 862);
    EXPECT_EQ (editor->getHeight(), 645);
    // The program's footer carries the tempo field.
    EXPECT_NE (editor->getTempoWidget(), nullptr);
    EXPECT_NE (editor->getWidgetFactory().findWidget (20004), nullptr);

    window->setVisible (true);
    pump (100);
    window.reset();
    pump (50);
}
