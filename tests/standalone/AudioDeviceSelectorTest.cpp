/*
 * Tests the device selector component against a JACK test server, and against device managers with
 * no usable device. findAll walks the component tree depth-first, and labelFor and attachedTo use
 * it to find a control through the text of its label. The DeviceSelector fixture starts the server
 * and a test client, opens the "tester" device on a StandaloneAppWindow's device manager, and only
 * then builds the selector at 600 by 700. The tests then check label texts, layout, clicks in the
 * channel list, switching device types and the status text. DeviceSelectorWithoutDevices points
 * JACK at a server name that does not exist, and can add BusyType, a fake device type whose one
 * device refuses to open.
 */
#include "standalone/AudioDeviceSelectorComponent.h"
#include "standalone/JackDeviceType.h"
#include "standalone/StandaloneAppWindow.h"
#include "tests/standalone/JackTestServer.h"
#include "tests/toolkit/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Recurses depth-first, putting each parent before its descendants, and includes hidden
// components.
template <typename Type>
std::vector<Type*> findAll (juce::Component& root)
{
    std::vector<Type*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            found.push_back (typed);
        const auto below = findAll<Type> (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

// Collects only visible labels, so texts on hidden labels are not counted.
juce::StringArray labelTexts (juce::Component& root)
{
    juce::StringArray texts;
    for (auto* label : findAll<juce::Label> (root))
        if (label->isVisible())
            texts.add (label->getText());
    return texts;
}

// Returns the first label in tree order with exactly this text, hidden or not, or nullptr when
// none has it.
juce::Label* labelFor (juce::Component& root, const juce::String& text)
{
    for (auto* label : findAll<juce::Label> (root))
        if (label->getText() == text)
            return label;
    return nullptr;
}

// Returns nullptr when the label is missing or has no component attached.
juce::Component* attachedTo (juce::Component& root, const juce::String& text)
{
    auto* label = labelFor (root, text);
    return label != nullptr ? label->getAttachedComponent() : nullptr;
}

// Switches to the JACK type and names "tester" on both sides with default channels; the true
// arguments mark the type and setup as the user's own choice.
void openTester (juce::AudioDeviceManager& manager)
{
    manager.setCurrentAudioDeviceType (JackDeviceType::typeName, true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "tester";
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    manager.setAudioDeviceSetup (setup, true);
}

// Builds a single click, pressed and reported at the same moment and point, in the component's own
// coordinates.
juce::MouseEvent clickAt (juce::Component& component, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             { x, y },
             {},
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             { x, y },
             now,
             1,
             false };
}
} // namespace

class DeviceSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp skips the test body as well, so machines without jackd pass without
        // running it.
        if (! server.isRunning())
            GTEST_SKIP() << "jackd could not be started";
        ASSERT_TRUE (tester.isOpen());
        window = std::make_unique<StandaloneAppWindow> ("Pellin2", juce::Colours::silver);
        openTester (window->getDeviceManager());
        ASSERT_NE (window->getDeviceManager().getCurrentAudioDevice(), nullptr);
        selector = std::make_unique<wex::AudioDeviceSelectorComponent> (window->getDeviceManager(), 0, 2, 0, 2, true,
                                                                        false, true, false);
        // The coordinates checked in the layout test depend on this 600 by 700 size.
        selector->setSize (600, 700);
    }

    void TearDown() override
    {
        // The selector was built on the window's device manager, so it is destroyed before the
        // window.
        selector.reset();
        window.reset();
    }

    // Declared first, the server is constructed before the client and window and destroyed after
    // them.
    JackTestServer server;
    JackTestClient tester;
    std::unique_ptr<StandaloneAppWindow> window;
    std::unique_ptr<wex::AudioDeviceSelectorComponent> selector;
};

TEST_F (DeviceSelector, LabelsAndTheirControlsUseTheProductsWords)
{
    const auto texts = labelTexts (*selector);
    for (const auto* text : { "Audio Device Type:", "Output:", "Input:", "Output Channels:", "Input Channels:",
                              "Sample Rate:", "Audio Buffer Size:", "MIDI Inputs:" })
        EXPECT_TRUE (texts.contains (text)) << text << " in " << texts.joinIntoString ("|");

    EXPECT_FALSE (texts.contains ("MIDI Output:"));
    EXPECT_EQ (labelFor (*selector, "Output Channels:")->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (labelFor (*selector, "MIDI Inputs:")->getJustificationType(), juce::Justification::topRight);

    auto* rate = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Sample Rate:"));
    auto* buffer = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Audio Buffer Size:"));
    auto* type = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Audio Device Type:"));
    auto* output = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Output:"));
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (buffer, nullptr);
    ASSERT_NE (type, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (rate->getText(), "48000 Hz");
    // A buffer of 256 samples at 48000 Hz lasts 5.33 ms, which is shown as 5.3 ms.
    EXPECT_EQ (buffer->getText(), "256 samples (5.3 ms)");
    EXPECT_EQ (type->getText(), "JACK");
    EXPECT_EQ (output->getText(), "tester");
    EXPECT_TRUE (rate->isVisible());
    // An empty status text means the tester device is open.
    EXPECT_EQ (selector->getStatusText(), "");
}

TEST_F (DeviceSelector, LaysOutAColumnFromAThirdOfTheWidth)
{
    auto* type = attachedTo (*selector, "Audio Device Type:");
    ASSERT_NE (type, nullptr);
    // The box spans x 210 to 570, leaving 30 pixels at the right of the 600-pixel width.
    EXPECT_EQ (type->getBounds(), juce::Rectangle<int> (210, 15, 360, 22));

    auto* output = attachedTo (*selector, "Output:");
    ASSERT_NE (output, nullptr);
    // The settings panel starts 3 spaces of 5 below the type box and spans the whole width.
    EXPECT_EQ (output->getParentComponent()->getBounds().getY(), 15 + 22 + 15);
    EXPECT_EQ (output->getParentComponent()->getWidth(), 600);
    EXPECT_EQ (output->getBounds(), juce::Rectangle<int> (210, 0, 360, 22));

    // One stereo pair of channels: a list of 4 rows of 25 and its outline.
    auto* channels = dynamic_cast<juce::ListBox*> (attachedTo (*selector, "Output Channels:"));
    ASSERT_NE (channels, nullptr);
    EXPECT_EQ (channels->getModel()->getNumRows(), 1);
    EXPECT_EQ (channels->getRowHeight(), 25);
    EXPECT_EQ (channels->getHeight(), 4 * 25 + 2);
    // The channel list sits below the output box and one more 22-pixel row, each followed by a
    // 5-pixel space: 22 + 5 + 22 + 5 = 54.
    EXPECT_EQ (channels->getY(), 22 + 5 + 22 + 5);
    auto* channelLabel = labelFor (*selector, "Output Channels:");
    // The label is centred vertically on the list rather than aligned to its top.
    EXPECT_EQ (channelLabel->getBounds().getCentreY(), channels->getBounds().getCentreY());

    auto* midi = dynamic_cast<juce::ListBox*> (attachedTo (*selector, "MIDI Inputs:"));
    ASSERT_NE (midi, nullptr);
    EXPECT_GE (midi->getHeight(), 4 * 25 + 2);
    EXPECT_EQ (midi->getX(), 210);
    // The MIDI list starts one 5-pixel space below the settings panel.
    EXPECT_EQ (midi->getY(), output->getParentComponent()->getBottom() + 5);
}

TEST_F (DeviceSelector, AClickInTheTickAreaTogglesAndBeyondItOnlySelects)
{
    auto* channels = dynamic_cast<juce::ListBox*> (attachedTo (*selector, "Output Channels:"));
    ASSERT_NE (channels, nullptr);
    auto& manager = window->getDeviceManager();
    // The tester opens with its default stereo pair, so two channel bits are set.
    ASSERT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);

    // x 31 lies past the tick area: the row is only selected and the channels are unchanged.
    channels->getModel()->listBoxItemClicked (0, clickAt (*channels, 31.0f, 5.0f));
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);
    EXPECT_TRUE (channels->isRowSelected (0));

    // x 28 lies within the tick area: the row stands for the whole stereo pair, so both bits clear
    // at once and the count drops from 2 to 0.
    channels->getModel()->listBoxItemClicked (0, clickAt (*channels, 28.0f, 5.0f));
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 0);

    // The return key toggles the selected row, turning the pair back on.
    channels->getModel()->returnKeyPressed (0);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.countNumberOfSetBits(), 2);
}

TEST_F (DeviceSelector, ChoosingATypeReplacesThePanelAndALostServerIsExplained)
{
    auto* type = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Audio Device Type:"));
    ASSERT_NE (type, nullptr);
    // A SafePointer becomes null when its component is deleted, which shows the panel was replaced
    // and not reused.
    juce::Component::SafePointer<juce::Component> panelBefore (attachedTo (*selector, "Output:")->getParentComponent());

    type->setText ("ALSA", juce::sendNotificationSync);
    // Pumps the message loop so that asynchronous updates after the type change take effect.
    pump (50);
    EXPECT_EQ (panelBefore.getComponent(), nullptr);
    EXPECT_EQ (window->getDeviceManager().getCurrentAudioDeviceType(), "ALSA");

    type->setText ("JACK", juce::sendNotificationSync);
    pump (50);
    EXPECT_EQ (window->getDeviceManager().getCurrentAudioDeviceType(), "JACK");

    tester.close();
    server.stop();
    // Losing the server is noticed asynchronously, so the test waits until a status text appears.
    EXPECT_TRUE (pumpUntil ([&] { return selector->getStatusText().isNotEmpty(); }));
    EXPECT_TRUE (selector->getStatusText().startsWith ("No audio device is open"));
    // The status is shown in a visible label as well as returned by getStatusText.
    EXPECT_TRUE (labelTexts (*selector).contains (selector->getStatusText()));
}

namespace
{
/** A device type with one device that never opens, as a sound card taken by another program. */
struct BusyDevice final : juce::AudioIODevice
{
    BusyDevice() : juce::AudioIODevice ("Busy card", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return { "1", "2" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    // Every attempt to open fails with this message, and isOpen stays false.
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        return "The card is in use by another program.";
    }
    void close() override {}
    bool isOpen() override { return false; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return {}; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

struct BusyType final : juce::AudioIODeviceType
{
    BusyType() : juce::AudioIODeviceType ("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Busy card" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Gives index 0 for any non-null device and -1 for null.
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Creates a new BusyDevice whatever name is asked for.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new BusyDevice(); }
};

class DeviceSelectorWithoutDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No JACK server under this name, and no sound card on the test machine.
        ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
        manager.initialise (0, 2, nullptr, false);
        // A device that opens anyway means real hardware is present, so the test is skipped.
        if (manager.getCurrentAudioDevice() != nullptr)
            GTEST_SKIP() << "this machine has a sound card";
    }

    std::unique_ptr<wex::AudioDeviceSelectorComponent> makeSelector()
    {
        auto selector =
            std::make_unique<wex::AudioDeviceSelectorComponent> (manager, 0, 2, 0, 2, true, false, true, false);
        selector->setSize (600, 700);
        return selector;
    }

    StandaloneDeviceManager manager;
};
} // namespace

TEST_F (DeviceSelectorWithoutDevices, SaysWhyForEveryDeviceType)
{
    struct Case
    {
        const char* type;
        const char* status;
    };
    // The empty type keeps whatever type the manager picked and skips the test if it picked one;
    // the other two set the type first.
    for (const auto& c : { Case { "", "No audio device is open: No audio device type is chosen." },
                           Case { "ALSA", "No audio device is open: No ALSA device was found." },
                           Case { "JACK", "No audio device is open: No JACK server is running." } })
    {
        SCOPED_TRACE (c.type);
        if (*c.type != 0)
            manager.setCurrentAudioDeviceType (c.type, true);
        else if (manager.getCurrentAudioDeviceType().isNotEmpty())
            GTEST_SKIP() << "the device manager chose a type of its own";

        // A fresh selector is built for each case, so its status reflects the type at
        // construction.
        const auto selector = makeSelector();
        EXPECT_EQ (selector->getStatusText(), c.status);
        EXPECT_TRUE (labelTexts (*selector).contains (c.status));
    }
}

TEST_F (DeviceSelectorWithoutDevices, ADeviceThatWouldNotOpenGivesItsError)
{
    manager.addAudioDeviceType (std::make_unique<BusyType>());
    const auto selector = makeSelector();
    auto* type = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Audio Device Type:"));
    ASSERT_NE (type, nullptr);
    // Choosing the type reports only that the named device could not be opened.
    type->setText ("Fake", juce::sendNotificationSync);
    pump (50);
    EXPECT_EQ (selector->getStatusText(), "No audio device is open: \"Busy card\" could not be opened.");

    // Choosing it on the page gives the device's own words.
    auto* output = dynamic_cast<juce::ComboBox*> (attachedTo (*selector, "Output:"));
    ASSERT_NE (output, nullptr);
    // Choosing the device on the page shows the device's own error message.
    output->setSelectedId (1, juce::sendNotificationSync);
    pump (50);
    EXPECT_EQ (selector->getStatusText(), "No audio device is open: The card is in use by another program.");
    // Dismisses any modal component that is still open, and pumps again so the dismissal is
    // processed before the selector is destroyed.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pump (50);
}

TEST (DeviceSelectorWithoutServer, SaysWhyThereIsNoDevice)
{
    ::setenv ("JACK_DEFAULT_SERVER", "pellin-test-no-such-server", 1);
    StandaloneDeviceManager manager;
    manager.initialise (0, 2, nullptr, false);
    manager.setCurrentAudioDeviceType ("JACK", true);
    wex::AudioDeviceSelectorComponent selector (manager, 0, 2, 0, 2, true, false, true, false);
    selector.setSize (600, 700);
    EXPECT_EQ (selector.getStatusText(), "No audio device is open: No JACK server is running.");

    auto* midi = dynamic_cast<juce::ListBox*> (attachedTo (selector, "MIDI Inputs:"));
    ASSERT_NE (midi, nullptr);
    // The height is checked only when no MIDI input exists; an empty list still keeps the height
    // of four rows plus its outline.
    if (midi->getModel()->getNumRows() == 0)
    {
        EXPECT_EQ (midi->getHeight(), 4 * 25 + 2);
    }
}
