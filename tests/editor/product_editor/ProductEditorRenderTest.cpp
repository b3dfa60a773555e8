#include "tests/editor/product_editor/ProductEditorTestSupport.h"

#include "editor/meters/WexVUMeter.h"
#include "editor/product/GridComponent.h"
#include "editor/product/ProductLook.h"
#include "editor/product/Tab.h"
#include "editor/product/UiBody.h"
#include "editor/widgets/WidgetFactory.h"

#ifndef PRODUCT_EDITOR_PNG
# define PRODUCT_EDITOR_PNG "editor-scale1.png"
#endif

using namespace producteditortest;

namespace
{
/** The editor drawn into an image at its own size, as its window shows it. */
juce::Image renderEditor (UIEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

} // namespace

TEST (ProductEditorRendering, TheDefaultPresetRendersToAPngAtScaleOne)
{
    OpenEditor fixture;
    ASSERT_NE (fixture.core, nullptr);
    auto* editor = fixture.open();
    ASSERT_NE (editor, nullptr);
    pump (200);

    const auto image = renderEditor (*editor);
    ASSERT_EQ (image.getWidth(), 862);
    ASSERT_EQ (image.getHeight(), 645);

    const juce::File png (PRODUCT_EDITOR_PNG);
    png.deleteFile();
    {
        juce::FileOutputStream out (png);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat format;
        ASSERT_TRUE (format.writeImageToStream (image, out));
    }
    EXPECT_GT (png.getSize(), 10000);

    // Read back: the file holds the same picture.
    const auto reread = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (reread.isValid());
    EXPECT_EQ (reread.getPixelAt (431, 300), image.getPixelAt (431, 300));
}

TEST (ProductEditorRendering, PanelsGridNodesAndMetersShowInTheirPlaces)
{
    OpenEditor fixture;
    ASSERT_NE (fixture.core, nullptr);
    // Voice 1 on at a known place of the XY pad, the pad shown.
    fixture.setChoice (P::bottomPanel, 0);
    fixture.setChoice (P::voice (0, V::on), 1);
    auto* editor = fixture.open();
    ASSERT_NE (editor, nullptr);
    pump (200);

    auto image = renderEditor (*editor);

    // Header, frame background and tab bodies.
    EXPECT_TRUE (isNear (image.getPixelAt (300, 5), juce::Colour (0xff222530), 3));
    // Every tab: a spot near its bottom right corner, where no control sits, shows what the tab
    // itself paints there, and that differs from the frame background.
    int tabs = 0;

    for (auto* child : editor->getProductBody().getChildren())
    {
        auto* tab = dynamic_cast<Tab*> (child);

        if (tab == nullptr)
            continue;

        ++tabs;
        SCOPED_TRACE (tab->getX());
        const juce::Point<int> local (tab->getWidth() - 8, tab->getHeight() - 5);
        const auto own = tab->createComponentSnapshot (tab->getLocalBounds(), false).getPixelAt (local.x, local.y);
        const auto shown = editor->getLocalPoint (tab, local);
        EXPECT_TRUE (isNear (image.getPixelAt (shown.x, shown.y), own, 3));
        EXPECT_FALSE (isNear (own, juce::Colour (0xff0e0f19), 3));
    }

    EXPECT_EQ (tabs, 5);
    // The gap between the VOICE tab and the right-hand tab shows the frame background.
    EXPECT_TRUE (isNear (image.getPixelAt (493, 250), juce::Colour (0xff0e0f19), 3));

    // Voice 1's node on the grid: its ring in the voice colour.
    auto* grid = editor->getGrid();
    ASSERT_NE (grid, nullptr);
    ASSERT_TRUE (grid->getNode (0).isShowing());
    const auto node = grid->getNode (0).getBounds();
    const auto nodeTopLeft = editor->getLocalPoint (grid, node.getPosition());
    EXPECT_GT (countNear (image, productColour (0),
                          juce::Rectangle<int> (nodeTopLeft.x, nodeTopLeft.y, node.getWidth(), node.getHeight()), 40),
               10);

    // Meters: empty meters show their dark background; clipping turns them red.
    for (int id = 20004; id <= 20007; ++id)
    {
        auto* meter = editor->getWidgetFactory().findWidget (id);
        ASSERT_NE (meter, nullptr);
        const auto area = editor->getLocalArea (meter, meter->getLocalBounds());
        EXPECT_EQ (countNear (image, juce::Colour (0xffb83d3d), area, 4), 0) << id;
        EXPECT_GT (countNear (image, juce::Colour (0xff404040), area, 4), area.getWidth() * area.getHeight() / 2) << id;
    }

    for (int block = 0; block < 8; ++block)
        fixture.process (1.5f);

    auto* inputMeter = dynamic_cast<WexVUMeter*> (editor->getWidgetFactory().findWidget (20004));
    ASSERT_NE (inputMeter, nullptr);
    ASSERT_TRUE (inputMeter->readClip());
    pump (200);
    image = renderEditor (*editor);
    const auto area = editor->getLocalArea (inputMeter, inputMeter->getLocalBounds());
    EXPECT_GT (countNear (image, juce::Colour (0xffb83d3d), area, 4), area.getWidth() * area.getHeight() / 2);
}
