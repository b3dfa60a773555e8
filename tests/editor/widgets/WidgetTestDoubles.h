/*
 * Stub services and test widgets for the widget factory tests. Each service stub answers every
 * call with a fixed empty, zero, -1 or false result, so the tests can only compare the stubs by
 * address. PlainWidget has a fixed size and no mix-ins; ServiceWidget carries every service mix-in
 * and records what it saw when init ran and every parameter change delivered to it; CountedWidget
 * increments a caller's counter when destroyed.
 */
#pragma once

#include "core/interfaces/ProcessCoreCallback.h"
#include "core/interfaces/UICommandHandler.h"
#include "core/params/ParameterChanger.h"
#include "core/params/ParameterReader.h"
#include "core/params/UsesParameters.h"
#include "core/undo/ActionHandler.h"
#include "core/undo/UndoHandler.h"
#include "editor/widgets/ActionInvoker.h"
#include "editor/widgets/UsesProcessCoreCallback.h"
#include "editor/widgets/UsesUICommandHandler.h"
#include "editor/widgets/Widget.h"

#include <memory>
#include <utility>
#include <vector>

namespace widgetdoubles
{
/** Services that only have to be told apart by address. */
struct Reader final : ParameterReader
{
    // Reports 200 parameters, which covers every index the tests bind, such as 131.
    int getNumParameters() override { return 200; }
    juce::String getName (int) override { return {}; }
    float getValueForText (int, const juce::String&) override { return 0.0f; }
    int findParameter (ParameterAddress) override { return -1; }
    ParameterAddress getParameterAddress (int) override { return {}; }
    float getValue (int) override { return 0.0f; }
    float getDefaultValue (int) override { return 0.0f; }
    juce::String getDisplayText (int) override { return {}; }
    int getNumSteps (int) override { return 2; }
    juce::String getChoiceText (int, int) override { return {}; }
    juce::String getTextForValue (int, float) override { return {}; }
    juce::String getShortChoiceText (int, int) override { return {}; }
    bool isLocked (int) override { return false; }
};

struct Changer final : ParameterChanger
{
    void setValueNotifyingHost (int, float) override {}
    void beginChangeGesture (int) override {}
    void endChangeGesture (int) override {}
    void setValue (int, int, float) override {}
};

struct Commands final : UICommandHandler
{
    bool handleCommand (int, int) override { return false; }
};

struct CoreCallback final : ProcessCoreCallback
{
    juce::String getEngineVersion() override { return {}; }
    UndoHistory* getUndoHistory() override { return nullptr; }
    juce::PropertiesFile* getSettings() override { return nullptr; }
    int getNumActiveVoices() override { return 0; }
    ModifiedFlag* getModifiedFlag() override { return nullptr; }
};

struct Actions final : ActionHandler
{
    bool performAction (std::shared_ptr<AbstractAction>, bool) override { return false; }
    bool performWithoutHistory (std::shared_ptr<AbstractAction>) override { return false; }
    void addAction (std::shared_ptr<AbstractAction>, bool) override {}
};

struct Undo final : UndoHandler
{
    bool canUndo() override { return false; }
    bool canRedo() override { return false; }
    void undo() override {}
    void redo() override {}
};

/** A widget without mix-ins; its constructor gives it its size. */
struct PlainWidget : Widget
{
    // A fixed 40 by 20 size, distinct from ServiceWidget's 30 by 16.
    PlainWidget() { setSize (40, 20); }
};

/** A widget with every mix-in that remembers what it saw when the factory called init. */
struct ServiceWidget : Widget, UsesParameters, UsesUICommandHandler, UsesProcessCoreCallback, ActionInvoker
{
    ServiceWidget() { setSize (30, 16); }

    // Snapshots state at init; the factory tests expect exactly one call, made with all six
    // services, the id, the first parameter and the position already set and no parent yet.
    void init() override
    {
        ++initCalls;
        idAtInit = getWidgetId();
        parameterAtInit = getParameterIndex();
        positionAtInit = getPosition();
        hadServicesAtInit = getParameterReader() != nullptr && getParameterChanger() != nullptr &&
            getParametersRegistry() != nullptr && getUICommandHandler() != nullptr &&
            getProcessCoreCallback() != nullptr && getActionHandler() != nullptr;
        hadParentAtInit = getParentComponent() != nullptr;
    }

    // One entry per delivery, so a parameter bound twice shows up twice.
    void parameterChanged (int index, float value) override { changes.emplace_back (index, value); }

    int initCalls = 0;
    int idAtInit = 0;
    // Start values a correct init overwrites: -2 is neither an index nor -1 for none, and
    // hadParentAtInit starts true so it reads false only if init ran without a parent.
    int parameterAtInit = -2;
    juce::Point<int> positionAtInit;
    bool hadServicesAtInit = false;
    bool hadParentAtInit = true;
    std::vector<std::pair<int, float>> changes;
};

/** Counts its destructions, to see children go with their parent. */
struct CountedWidget : Widget
{
    // Holds a reference, so the counter must outlive the widget; in the container test it lives on
    // the test's stack.
    explicit CountedWidget (int& counterToUse) : counter (counterToUse) {}
    ~CountedWidget() override { ++counter; }
    int& counter;
};
} // namespace widgetdoubles
