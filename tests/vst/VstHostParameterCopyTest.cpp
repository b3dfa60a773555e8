// The built plug-in in a host that keeps its own copy of every parameter value, as MusE does: the
// host reads each value once when it inserts the plug-in, then follows what the plug-in reports
// through audioMasterAutomate, and saves that copy beside the plug-in's state. Whatever changes
// the values without the host asking (a preset stepped to in the editor, A/B, a new preset, a MIDI
// program change) must reach the copy, from the plug-in's message thread; the loads the host asks
// for itself must still restore what it saved.

#include "storage/presets/StateBlob.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

#include "tests/vst/RawEffect.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Header buttons at the design scale, in the editor's coordinates: the centres of their bounds.
    The product's header is 50 units high with its items centred in it. */
struct Point
{
    int x, y;
};
constexpr int headerMiddle = 25;
constexpr Point newButton { 8 + 16, headerMiddle };
constexpr Point previousPresetButton { 48 + 7, headerMiddle };
constexpr Point nextPresetButton { 310 + 7, headerMiddle };
constexpr Point abButton { 395 + 13, headerMiddle };

using EntryPoint = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

EntryPoint entryPoint()
{
    // Loaded once and kept for the process, as hosts keep a plug-in's library.
    static void* library = dlopen (PELLIN_VST_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    return library != nullptr ? reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain")) : nullptr;
}

/** The host: one plug-in instance, an X11 window for its editor and the copy of its values, all
    driven from the thread that made it, which becomes the plug-in's message thread. */
class CopyKeepingHost
{
public:
    CopyKeepingHost() : display (XOpenDisplay (nullptr)) {}

    ~CopyKeepingHost()
    {
        closeEditor();
        if (effect != nullptr)
        {
            dispatch (Vst2::effMainsChanged, 0, 0);
            dispatch (Vst2::effClose);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    CopyKeepingHost (const CopyKeepingHost&) = delete;
    CopyKeepingHost& operator= (const CopyKeepingHost&) = delete;

    /** Inserts the plug-in and reads every value into the copy. */
    bool insert()
    {
        const auto entry = entryPoint();
        if (entry == nullptr || display == nullptr)
            return false;

        effect = entry (&callback);
        if (effect == nullptr)
            return false;

        effect->user = this;
        dispatch (Vst2::effOpen);
        dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch (Vst2::effSetBlockSize, 0, blockSize);
        dispatch (Vst2::effMainsChanged, 0, 1);
        readCopy();
        return true;
    }

    /** What a host does after it set the plug-in's state itself: it reads every value again. */
    void readCopy()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        copy = values();
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (int i = 0; i < effect->numParams; ++i)
            result.push_back (effect->getParameter (effect, i));
        return result;
    }

    /** The parameters whose value differs from the host's copy, as a message. */
    std::string differences() const
    {
        const auto now = values();
        const std::lock_guard<std::mutex> lock (mutex);
        std::string text;
        int count = 0;
        for (size_t i = 0; i < now.size(); ++i)
            if (copy[i] != now[i])
            {
                if (++count <= 8)
                    text += " [" + std::to_string (i) + "] copy " + std::to_string (copy[i]) + " plug-in " +
                        std::to_string (now[i]);
            }
        return count == 0 ? std::string() : std::to_string (count) + " of " + std::to_string (now.size()) + text;
    }

    /** A value the host sets, as its generic controls or its automation do: its copy follows. */
    void setParameter (int index, float value)
    {
        effect->setParameter (effect, index, value);
        const std::lock_guard<std::mutex> lock (mutex);
        copy[static_cast<size_t> (index)] = value;
    }

    /** Reports that came from a thread other than the one that drives the plug-in. */
    int reportsOffMessageThread() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return offThread;
    }

    std::string programName()
    {
        char name[256] = {};
        dispatch (Vst2::effGetProgramName, 0, 0, name);
        return name;
    }

    std::vector<char> getState() { return rawvst::getState (effect); }

    void setState (std::vector<char> state) { rawvst::setState (effect, std::move (state)); }

    /** One block processed on a thread of its own, as a host's audio thread does, with a program
        change at its start. */
    void processProgramChange (int program)
    {
        std::thread audio ([this, program] {
            Vst2::VstMidiEvent event {};
            event.type = Vst2::kVstMidiType;
            event.byteSize = sizeof (event);
            event.midiData[0] = static_cast<unsigned char> (0xc0);
            event.midiData[1] = static_cast<unsigned char> (program);
            struct
            {
                int numEvents;
                Vst2::VstIntPtr reserved;
                Vst2::VstEvent* events[1];
            } list { 1, 0, { reinterpret_cast<Vst2::VstEvent*> (&event) } };
            dispatch (Vst2::effProcessEvents, 0, 0, &list);

            std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
            float* inputs[] = { left.data(), right.data() };
            float* outputs[] = { outLeft.data(), outRight.data() };
            effect->processReplacing (effect, inputs, outputs, blockSize);
        });
        audio.join();
    }

    bool openEditor()
    {
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 40, 40, 862, 645, 0, 0, 0);
        XStoreName (display, window, "Pellin2 host");
        XMapWindow (display, window);
        XSync (display, False);

        if (! idleUntil ([this] { return isViewable (window); }))
            return false;
        if (dispatch (Vst2::effEditOpen, 0, 0, reinterpret_cast<void*> (window)) == 0)
            return false;

        return idleUntil ([this] {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            bool shown = false;
            if (XQueryTree (display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
            {
                shown = count > 0 && isViewable (children[0]);
                XFree (children);
            }
            return shown;
        });
    }

    void closeEditor()
    {
        if (window == 0)
            return;
        dispatch (Vst2::effEditClose);
        XDestroyWindow (display, window);
        XSync (display, False);
        window = 0;
    }

    /** A click with real pointer input at a point of the editor. */
    void click (Point point)
    {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), point.x, point.y, &x, &y, &child);
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XSync (display, False);
    }

    /** Calls effEditIdle as a host's idle timer does until the condition holds or the deadline
        passes; returns the condition. */
    bool idleUntil (const std::function<bool()>& condition) { return rawvst::idleUntil (effect, display, condition); }

    Vst2::VstIntPtr dispatch (int opcode, int index = 0, Vst2::VstIntPtr value = 0, void* ptr = nullptr,
                              float opt = 0.0f)
    {
        return rawvst::dispatch (effect, opcode, index, value, ptr, opt);
    }

private:
    static constexpr int blockSize = 512;

    static Vst2::VstIntPtr callback (Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                     Vst2::VstIntPtr, void*, float opt)
    {
        auto* host = effect != nullptr ? static_cast<CopyKeepingHost*> (effect->user) : nullptr;
        switch (opcode)
        {
            case Vst2::audioMasterVersion:
                return 2400;
            case Vst2::audioMasterAutomate:
                if (host != nullptr)
                    host->automated (index, opt);
                return 0;
            default:
                return 0;
        }
    }

    void automated (int index, float value)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (std::this_thread::get_id() != hostThread)
            ++offThread;
        if (index >= 0 && static_cast<size_t> (index) < copy.size())
            copy[static_cast<size_t> (index)] = value;
    }

    bool isViewable (Window w) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes (display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    Display* display;
    Vst2::AEffect* effect = nullptr;
    Window window = 0;
    const std::thread::id hostThread = std::this_thread::get_id();
    mutable std::mutex mutex;
    std::vector<float> copy;
    int offThread = 0;
};

/** Waits until the action has changed some value, then until the host's copy holds every value. */
void expectCopyFollows (CopyKeepingHost& host, const char* what, const std::function<void()>& action)
{
    SCOPED_TRACE (what);
    const auto before = host.values();
    action();
    ASSERT_TRUE (host.idleUntil ([&] { return host.values() != before; }))
        << "the values did not change; the program is " << host.programName();
    EXPECT_TRUE (host.idleUntil ([&] { return host.differences().empty(); }))
        << "the host's copy differs from the plug-in: " << host.differences();
    EXPECT_EQ (host.reportsOffMessageThread(), 0);
}

/** One of the editor's ways to change the values, as a sequence of user actions. */
struct EditorLoad
{
    const char* name;
    std::function<void (CopyKeepingHost&)> run;
};

void PrintTo (const EditorLoad& load, std::ostream* out) { *out << load.name; }

/** A parameter the host edits before A/B: one the factory presets set to a value between the ends. */
constexpr int editedParameter = 20;

const EditorLoad editorLoads[] = {
    { "preset arrows",
      [] (CopyKeepingHost& host) {
          expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
          expectCopyFollows (host, "next again", [&] { host.click (nextPresetButton); });
          expectCopyFollows (host, "previous", [&] { host.click (previousPresetButton); });
      } },
    { "A/B",
      [] (CopyKeepingHost& host) {
          expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
          expectCopyFollows (host, "host edit", [&] {
              const auto value = host.values()[editedParameter];
              host.setParameter (editedParameter, value < 0.5f ? 0.9f : 0.1f);
          });
          expectCopyFollows (host, "A", [&] { host.click (abButton); });
          expectCopyFollows (host, "B", [&] { host.click (abButton); });
      } },
    { "new preset",
      [] (CopyKeepingHost& host) {
          expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
          expectCopyFollows (host, "new", [&] { host.click (newButton); });
      } },
};

class VstHostParameterCopy : public ::testing::TestWithParam<EditorLoad>
{};

TEST_P (VstHostParameterCopy, TheHostsCopyFollowsWhatTheEditorLoads)
{
    CopyKeepingHost host;
    ASSERT_TRUE (host.insert());
    ASSERT_TRUE (host.openEditor());
    GetParam().run (host);
}

INSTANTIATE_TEST_SUITE_P (Loads, VstHostParameterCopy, ::testing::ValuesIn (editorLoads));

/** The state block with a MIDI program list linking each program to its factory preset. */
std::vector<char> withProgramLinks (const std::vector<char>& state, const std::vector<std::pair<int, int>>& links)
{
    auto program = presets::readStateBlob (state.data(), state.size());
    if (program == nullptr)
        return {};
    auto* list = program->createNewChildElement ("MIDIProgramChangeList");
    list->setAttribute ("Version", 2);
    for (const auto& [index, preset] : links)
    {
        auto* link = list->createNewChildElement ("Link");
        link->setAttribute ("Index", index);
        link->createNewChildElement ("Name")->addTextElement ("Preset " + juce::String (preset));
        link->createNewChildElement ("Url")->addTextElement ("[Fact]/" + juce::String (preset));
    }
    juce::MemoryBlock block;
    presets::writeStateBlob (*program, block);
    const auto* bytes = static_cast<const char*> (block.getData());
    return { bytes, bytes + block.getSize() };
}

TEST (VstHostParameterCopyMidi, TheHostsCopyFollowsAProgramChange)
{
    CopyKeepingHost host;
    ASSERT_TRUE (host.insert());
    // With its editor open the plug-in's message thread is the host's, which the reports must use.
    ASSERT_TRUE (host.openEditor());
    const auto linked = withProgramLinks (host.getState(), { { 5, 3 }, { 9, 7 } });
    ASSERT_FALSE (linked.empty());
    host.setState (linked);
    host.readCopy();

    // The program change arrives on the audio thread; the reports come from the message thread.
    expectCopyFollows (host, "program 5", [&] { host.processProgramChange (5); });
    expectCopyFollows (host, "program 9", [&] { host.processProgramChange (9); });
}

TEST (VstHostParameterCopyHostLoads, TheHostsOwnLoadsRestoreWhatItSavedAndLaterLoadsStillReach)
{
    // The host sets a state it saved and reads the values again itself; the plug-in need not
    // report them, but the state must hold, and a load after it must still reach the host's copy.
    CopyKeepingHost host;
    ASSERT_TRUE (host.insert());
    ASSERT_TRUE (host.openEditor());
    expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
    const auto saved = host.getState();
    const auto savedValues = host.values();
    expectCopyFollows (host, "next again", [&] { host.click (nextPresetButton); });

    host.setState (saved);
    EXPECT_EQ (host.values(), savedValues);
    host.readCopy();
    const auto again = presets::readStateBlob (host.getState().data(), host.getState().size());
    const auto first = presets::readStateBlob (saved.data(), saved.size());
    ASSERT_NE (again, nullptr);
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (again->getChildByName ("Parameters")->isEquivalentTo (first->getChildByName ("Parameters"), false));

    host.dispatch (Vst2::effSetProgram, 0, 0);
    EXPECT_EQ (host.values(), savedValues);

    expectCopyFollows (host, "previous", [&] { host.click (previousPresetButton); });
    expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
}

TEST (VstHostParameterCopyHostLoads, AStateSavedAfterAnEditorLoadComesBackInANewInstance)
{
    // As a host that keeps no copy of its own (Ardour) reopens a project: the plug-in's state alone.
    std::vector<char> saved;
    std::vector<float> savedValues;
    {
        CopyKeepingHost host;
        ASSERT_TRUE (host.insert());
        ASSERT_TRUE (host.openEditor());
        expectCopyFollows (host, "next", [&] { host.click (nextPresetButton); });
        saved = host.getState();
        savedValues = host.values();
    }

    CopyKeepingHost reopened;
    ASSERT_TRUE (reopened.insert());
    reopened.setState (saved);
    EXPECT_EQ (reopened.values(), savedValues);
}
} // namespace
