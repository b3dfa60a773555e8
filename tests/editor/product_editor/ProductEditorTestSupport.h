#pragma once

#include "core/plugin/PluginCore.h"
#include "editor/product/UIEditor.h"
#include "processor/params/ParameterIndex.h"
#include "tests/editor/frame/EditorTestSupport.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace producteditortest
{
using P = ParameterIndex;
using V = VoiceParameter;
using L = LfoParameter;

/** A real processor, prepared for stereo blocks, with the product's editor made the way a host
    asks for it and shown in a window. */
struct OpenEditor
{
    static constexpr int blockSize = 512;

    OpenEditor()
    {
        core = editortest::makeProcessor();

        if (core == nullptr)
            return;

        core->setPlayConfigDetails (2, 2, 44100.0, blockSize);
        core->prepareToPlay (44100.0, blockSize);
    }

    ~OpenEditor()
    {
        close();

        if (core != nullptr)
            core->releaseResources();
    }

    UIEditor* open()
    {
        editor = dynamic_cast<UIEditor*> (core->createEditorIfNeeded());

        if (editor != nullptr)
            window = std::make_unique<editortest::EditorWindow> (*editor);

        return editor;
    }

    void close()
    {
        window.reset();

        if (editor != nullptr)
        {
            core->editorBeingDeleted (editor);
            delete editor;
            editor = nullptr;
        }
    }

    /** Sets the parameter as a host would and lets the editor's poll deliver it. */
    void set (int index, float normalisedValue) { core->setValueNotifyingHost (index, normalisedValue); }

    /** The normalised value at the middle of a choice. */
    float choice (int index, int which)
    {
        const int steps = core->getNumSteps (index);
        return (static_cast<float> (which) + 0.5f) / static_cast<float> (steps);
    }

    void setChoice (int index, int which) { set (index, choice (index, which)); }

    /** One block of a constant value on both channels. */
    void process (float value)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, blockSize);

        juce::MidiBuffer midi;
        core->processBlock (buffer, midi);
    }

    std::unique_ptr<PluginCore> core;
    UIEditor* editor = nullptr;
    std::unique_ptr<editortest::EditorWindow> window;
};

/** True when the component and every parent up to (not including) the top are visible. */
inline bool isShownWithin (const juce::Component& c, const juce::Component& top)
{
    for (auto* p = &c; p != nullptr && p != &top; p = p->getParentComponent())
        if (! p->isVisible())
            return false;

    return true;
}
} // namespace producteditortest
