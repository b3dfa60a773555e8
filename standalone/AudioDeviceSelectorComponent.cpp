/*
 * Builds the page for choosing audio and MIDI devices. AudioDeviceSelectorComponent holds an
 * optional device-type box, one AudioDeviceSettingsPanel for the current type, a MIDI input list,
 * a MIDI output box and a status line. Controls write their changes into the AudioDeviceManager.
 * The manager's change messages and a one-second timer both call updateAllControls, which rebuilds
 * the controls from the manager's current state. The panel is rebuilt whenever the manager's
 * device type differs from the one it was made for. It works out its own height in resized, and
 * the outer resized reads that height. When no device is open, the status line gives a reason,
 * using the standalone manager's recorded problem where there is one.
 */
#include "standalone/AudioDeviceSelectorComponent.h"

#include "standalone/JackDeviceType.h"
#include "standalone/StandaloneAppWindow.h"
#include "storage/packages/FontHolder.h"
#include "storage/packages/SvgResourceHolder.h"
#include "toolkit/theme/Theme.h"
#include "toolkit/windows/OpenedWindows.h"

namespace
{
using namespace juce;

// Shared by the channel and MIDI lists. paintItemRow and getTickX place the tick and the text
// relative to the row height.
constexpr int listRowHeight = 25;
constexpr int listOutline = 1;
const Colour listOutlineColour (0xff202020);

void styleLabel (Label& label) { label.setFont (FontHolder::getInstance()->getRegularTypeface()); }

void styleList (juce::ListBox& list)
{
    list.setOutlineThickness (listOutline);
    list.setColour (juce::ListBox::outlineColourId, listOutlineColour);
    list.setRowHeight (listRowHeight);
}

/** One row of a channel or MIDI input list: selection, tick and name. */
void paintItemRow (Graphics& g, juce::ListBox& list, const String& text, int width, int height, bool selected,
                   bool enabled)
{
    // The comma joins the two calls, so both run only for selected rows. The fill is blue while
    // the list or a child has keyboard focus and grey otherwise, and it stops one pixel short of
    // the row's bottom.
    if (selected)
        g.setColour (Colour (list.hasKeyboardFocus (true) ? 0xff1565c0 : 0xff484848)),
            g.fillRect (Rectangle<float> (0.0f, 0.0f, (float) width, (float) height - 1.0f));

    // An 18-pixel square whose right edge is one pixel short of x = height. For 25-pixel rows it
    // spans x 6 to 24.
    const auto tickArea = Rectangle<float> ((float) height - 19.0f, 3.0f, 18.0f, 18.0f);

    // If the SVG cannot be found, no tick is drawn and the row still paints.
    if (auto* icon = SvgResourceHolder::getInstance()->getSvgDrawable (enabled ? "framework/checked.svg"
                                                                               : "framework/unchecked.svg"))
        icon->drawWithin (g, tickArea, RectanglePlacement::centred, 1.0f);

    // The text starts at height + 5, the same x as getTickX, so clicks left of the text land on
    // the tick.
    const int x = height + 5;
    g.setColour (theme::colour (5));
    g.setFont (FontHolder::getInstance()->getRegularTypeface());
    g.drawText (text, x, 0, width - x - 2, height, Justification::centredLeft, true);
}

/** The message of an empty list, grey in the list's top half. */
void paintEmptyMessage (Graphics& g, const Component& list, const String& message)
{
    g.setColour (Colour (0xff808080));
    g.setFont (13.0f);
    g.drawText (message, 0, 0, list.getWidth(), list.getHeight() / 2, Justification::centred, true);
}
} // namespace

namespace wex
{
using namespace juce;

//==============================================================================
class AudioDeviceSelectorComponent::MidiInputSelectorComponentListBox : public ListBox, private ListBoxModel
{
public:
    // Devices are loaded before setModel, so the first row count is already right.
    MidiInputSelectorComponentListBox (AudioDeviceManager& dm, const String& noItems)
        : ListBox ({}, nullptr), deviceManager (dm), noItemsMessage (noItems)
    {
        updateDevices();
        setModel (this);
        styleList (*this);
    }

    // Called again by updateAllControls on every timer tick, so devices plugged in later appear.
    void updateDevices() { items = MidiInput::getAvailableDevices(); }

    int getNumRows() override { return items.size(); }

    void paintListBoxItem (int row, Graphics& g, int width, int height, bool rowIsSelected) override
    {
        if (isPositiveAndBelow (row, items.size()))
        {
            auto item = items[row];
            // The enabled state is read from the manager on each paint, so the tick follows
            // changes made elsewhere.
            const bool enabled = deviceManager.isMidiInputDeviceEnabled (item.identifier);
            paintItemRow (g, *this, item.name, width, height, rowIsSelected, enabled);
        }
    }

    void listBoxItemClicked (int row, const MouseEvent& e) override
    {
        selectRow (row);

        // Only clicks left of the text toggle the device. A click on the name just selects the
        // row, while a double-click or Return toggles wherever it lands.
        if (e.x < getTickX())
            flipEnablement (row);
    }

    void listBoxItemDoubleClicked (int row, const MouseEvent&) override { flipEnablement (row); }

    void returnKeyPressed (int row) override { flipEnablement (row); }

    void paint (Graphics& g) override
    {
        ListBox::paint (g);

        if (items.isEmpty())
            paintEmptyMessage (g, *this, noItemsMessage);
    }

    /** Never fewer than 4 rows, whatever the limit. */
    int getBestHeight (int preferredHeight)
    {
        // With 25-pixel rows and a 1-pixel outline, extra is 2 and the floor is 102. For 10
        // devices and a preferred height of 150, the result is max (102, min (252, 150)) = 150.
        auto extra = getOutlineThickness() * 2;

        return jmax (getRowHeight() * 4 + extra, jmin (getRowHeight() * getNumRows() + extra, preferredHeight));
    }

private:
    //==============================================================================
    AudioDeviceManager& deviceManager;
    const String noItemsMessage;
    Array<MidiDeviceInfo> items;

    void flipEnablement (const int row)
    {
        if (isPositiveAndBelow (row, items.size()))
        {
            auto identifier = items[row].identifier;
            // Toggles the input in the manager; the ticks follow on the next paint.
            deviceManager.setMidiInputDeviceEnabled (identifier, ! deviceManager.isMidiInputDeviceEnabled (identifier));
        }
    }

    int getTickX() const { return getRowHeight() + 5; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelectorComponentListBox)
};

//==============================================================================
struct AudioDeviceSetupDetails
{
    // Shared by the panel and its channel lists, which copy the struct but share the manager.
    AudioDeviceManager* manager;
    // Limits handed to flipBit: a click never takes the number of enabled channels outside them.
    int minNumInputChannels, maxNumInputChannels;
    int minNumOutputChannels, maxNumOutputChannels;
    bool useStereoPairs;
};

// Shown with item id -1 in the device boxes and the MIDI output box. updateConfig and
// updateMidiOutput treat -1 as no device.
static String getNoDeviceString() { return "No Device"; }

//==============================================================================
class AudioDeviceSettingsPanel : public Component, private ChangeListener
{
public:
    AudioDeviceSettingsPanel (AudioIODeviceType& t, AudioDeviceSetupDetails& setupDetails,
                              const bool hideAdvancedOptionsWithButton)
        : type (t), setup (setupDetails)
    {
        if (hideAdvancedOptionsWithButton)
        {
            showAdvancedSettingsButton.reset (new TextButton ("Show Advanced Settings..."));
            addAndMakeVisible (showAdvancedSettingsButton.get());
            showAdvancedSettingsButton->onClick = [this] { toggleAdvancedSettings(); };
        }

        // Scanned before any getDeviceNames call, which relies on the type having been scanned.
        type.scanForDevices();

        // Removed again in the destructor, so the manager never calls back a destroyed panel.
        setup.manager->addChangeListener (this);
    }

    ~AudioDeviceSettingsPanel() override { setup.manager->removeChangeListener (this); }

    void resized() override
    {
        // Layout needs the selector's item height. A panel outside an AudioDeviceSelectorComponent
        // lays nothing out.
        if (auto* parent = findParentComponentOfClass<AudioDeviceSelectorComponent>())
        {
            // Controls fill a column from 35% of the width that is 60% wide, leaving the left part
            // for the attached labels. The 3000-pixel height only stands for unlimited room.
            Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);

            const int maxListBoxHeight = 100;
            const int h = parent->getItemHeight();
            const int space = h / 4;

            if (outputDeviceDropDown != nullptr)
            {
                outputDeviceDropDown->setBounds (r.removeFromTop (h));
                r.removeFromTop (space);
            }

            if (inputDeviceDropDown != nullptr)
            {
                inputDeviceDropDown->setBounds (r.removeFromTop (h));
                r.removeFromTop (space);
            }

            if (outputChanList != nullptr)
            {
                outputChanList->setBounds (r.removeFromTop (outputChanList->getBestHeight (maxListBoxHeight)));
                // Channel labels are placed by hand, left of the list and centred on its middle,
                // because the lists are taller than one row.
                outputChanLabel->setBounds (0, outputChanList->getBounds().getCentreY() - h / 2, r.getX(), h);
                r.removeFromTop (space);
            }

            if (inputChanList != nullptr)
            {
                inputChanList->setBounds (r.removeFromTop (inputChanList->getBestHeight (maxListBoxHeight)));
                inputChanLabel->setBounds (0, inputChanList->getBounds().getCentreY() - h / 2, r.getX(), h);
                r.removeFromTop (space);
            }

            r.removeFromTop (space * 2);

            if (showAdvancedSettingsButton != nullptr)
            {
                showAdvancedSettingsButton->setBounds (r.withHeight (h));
                showAdvancedSettingsButton->changeWidthToFitText();
            }

            // Advanced settings show when there is no show button, or once it has been clicked and
            // hidden.
            auto advancedSettingsVisible =
                showAdvancedSettingsButton == nullptr || ! showAdvancedSettingsButton->isVisible();

            if (sampleRateDropDown != nullptr)
            {
                sampleRateDropDown->setVisible (advancedSettingsVisible);

                if (advancedSettingsVisible)
                {
                    sampleRateDropDown->setBounds (r.removeFromTop (h));
                    r.removeFromTop (space);
                }
            }

            if (bufferSizeDropDown != nullptr)
            {
                bufferSizeDropDown->setVisible (advancedSettingsVisible);

                if (advancedSettingsVisible)
                {
                    bufferSizeDropDown->setBounds (r.removeFromTop (h));
                    r.removeFromTop (space);
                }
            }

            r.removeFromTop (space);

            if (showUIButton != nullptr || resetDeviceButton != nullptr)
            {
                auto buttons = r.removeFromTop (h);

                if (showUIButton != nullptr)
                {
                    showUIButton->setVisible (advancedSettingsVisible);
                    showUIButton->changeWidthToFitText (h);
                    showUIButton->setBounds (buttons.removeFromLeft (showUIButton->getWidth()));
                    buttons.removeFromLeft (space);
                }

                if (resetDeviceButton != nullptr)
                {
                    resetDeviceButton->setVisible (advancedSettingsVisible);
                    resetDeviceButton->changeWidthToFitText (h);
                    resetDeviceButton->setBounds (buttons.removeFromLeft (resetDeviceButton->getWidth()));
                }

                r.removeFromTop (space);
            }

            // The panel's height becomes the y reached after the last control. The outer resized
            // calls this and then reads getHeight.
            setSize (getWidth(), r.getY());
        }
        else
        {
            jassertfalse;
        }
    }

    // Exactly one path runs: a device change takes priority over the sample rate, and the sample
    // rate over the buffer size.
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize)
    {
        auto config = setup.manager->getAudioDeviceSetup();
        String error;

        if (updateOutputDevice || updateInputDevice)
        {
            // A negative id is the "No Device" item, which becomes an empty name, meaning no
            // device on that side.
            if (outputDeviceDropDown != nullptr)
                config.outputDeviceName =
                    outputDeviceDropDown->getSelectedId() < 0 ? String() : outputDeviceDropDown->getText();

            if (inputDeviceDropDown != nullptr)
                config.inputDeviceName =
                    inputDeviceDropDown->getSelectedId() < 0 ? String() : inputDeviceDropDown->getText();

            // Types without separate inputs and outputs open one device for both, so the input
            // follows the output.
            if (! type.hasSeparateInputsAndOutputs())
                config.inputDeviceName = config.outputDeviceName;

            // The side whose box changed goes back to its default channels.
            if (updateInputDevice)
                config.useDefaultInputChannels = true;
            else
                config.useDefaultOutputChannels = true;

            // The second argument marks the setup as the user's choice.
            error = setup.manager->setAudioDeviceSetup (config, true);

            // Both boxes are reset to the device that is actually open, which after a failure is
            // not the one chosen.
            showCorrectDeviceName (inputDeviceDropDown.get(), true);
            showCorrectDeviceName (outputDeviceDropDown.get(), false);

            updateControlPanelButton();
            resized();
        }
        else if (updateSampleRate)
        {
            // Item ids are the rates in Hz. An id of 0 means the text was set without a matching
            // item, and nothing is applied.
            if (sampleRateDropDown->getSelectedId() > 0)
            {
                config.sampleRate = sampleRateDropDown->getSelectedId();
                error = setup.manager->setAudioDeviceSetup (config, true);
            }
        }
        else if (updateBufferSize)
        {
            if (bufferSizeDropDown->getSelectedId() > 0)
            {
                config.bufferSize = bufferSizeDropDown->getSelectedId();
                error = setup.manager->setAudioDeviceSetup (config, true);
            }
        }

        // Device changes always record their result, so success clears an earlier problem. Rate
        // and size changes record only failures. getNoDeviceReason reads this back for the status
        // line.
        if (auto* standalone = dynamic_cast<StandaloneDeviceManager*> (setup.manager))
            if (updateOutputDevice || updateInputDevice || error.isNotEmpty())
                standalone->setOpenProblem (error);

        // Shown for this page, whose window the alert stays above.
        if (error.isNotEmpty())
            OpenedWindows::record (this, OpenedWindows::Kind::window, [&] {
                AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon,
                                                  "Error when trying to open audio device!", error);
            });
    }

    bool showDeviceControlPanel()
    {
        if (auto* device = setup.manager->getCurrentAudioDevice())
        {
            // An opaque component in modal state blocks the rest of the interface while the
            // device's own panel runs. It leaves the desktop when this function returns.
            Component modalWindow;
            modalWindow.setOpaque (true);
            modalWindow.addToDesktop (0);
            modalWindow.enterModalState();

            return device->showControlPanel();
        }

        return false;
    }

    void toggleAdvancedSettings()
    {
        showAdvancedSettingsButton->setVisible (false);
        resized();
    }

    void showDeviceUIPanel()
    {
        if (showDeviceControlPanel())
        {
            // When the device's panel reports a change, the device is closed and reopened to pick
            // up its new settings, and the window is brought back to the front.
            setup.manager->closeAudioDevice();
            setup.manager->restartLastAudioDevice();
            getTopLevelComponent()->toFront (true);
        }
    }

    void updateAllControls()
    {
        updateOutputsComboBox();
        updateInputsComboBox();

        updateControlPanelButton();
        updateResetButton();

        if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
        {
            // A list appears only if the device has more channels than the minimum. With a minimum
            // of 2 and a 2-channel device, there is no choice to offer, and any list is removed.
            if (setup.maxNumOutputChannels > 0 &&
                setup.minNumOutputChannels < setup.manager->getCurrentAudioDevice()->getOutputChannelNames().size())
            {
                if (outputChanList == nullptr)
                {
                    outputChanList.reset (new ChannelSelectorListBox (setup, ChannelSelectorListBox::audioOutputType,
                                                                      "(no audio output channels found)"));
                    addAndMakeVisible (outputChanList.get());
                    outputChanLabel.reset (new Label ({}, "Output Channels:"));
                    outputChanLabel->setJustificationType (Justification::centredRight);
                    styleLabel (*outputChanLabel);
                    outputChanLabel->attachToComponent (outputChanList.get(), true);
                }

                outputChanList->refresh();
            }
            else
            {
                outputChanLabel.reset();
                outputChanList.reset();
            }

            if (setup.maxNumInputChannels > 0 &&
                setup.minNumInputChannels < setup.manager->getCurrentAudioDevice()->getInputChannelNames().size())
            {
                if (inputChanList == nullptr)
                {
                    inputChanList.reset (new ChannelSelectorListBox (setup, ChannelSelectorListBox::audioInputType,
                                                                     "(no audio input channels found)"));
                    addAndMakeVisible (inputChanList.get());
                    inputChanLabel.reset (new Label ({}, "Input Channels:"));
                    inputChanLabel->setJustificationType (Justification::centredRight);
                    styleLabel (*inputChanLabel);
                    inputChanLabel->attachToComponent (inputChanList.get(), true);
                }

                inputChanList->refresh();
            }
            else
            {
                inputChanLabel.reset();
                inputChanList.reset();
            }

            updateSampleRateComboBox (currentDevice);
            updateBufferSizeComboBox (currentDevice);
        }
        else
        {
            jassert (setup.manager->getCurrentAudioDevice() == nullptr); // not the correct device type!

            // With no open device, only the device boxes remain, and they show the "No Device"
            // item.
            inputChanLabel.reset();
            outputChanLabel.reset();
            sampleRateLabel.reset();
            bufferSizeLabel.reset();

            inputChanList.reset();
            outputChanList.reset();
            sampleRateDropDown.reset();
            bufferSizeDropDown.reset();

            if (outputDeviceDropDown != nullptr)
                outputDeviceDropDown->setSelectedId (-1, dontSendNotification);

            if (inputDeviceDropDown != nullptr)
                inputDeviceDropDown->setSelectedId (-1, dontSendNotification);
        }

        // The children created above receive the look-and-feel change before the layout runs.
        sendLookAndFeelChange();
        resized();
        // Grows the panel to the lowest child plus 4, in case any child reaches below the height
        // resized set.
        setSize (getWidth(), getLowestY() + 4);
    }

    void changeListenerCallback (ChangeBroadcaster*) override { updateAllControls(); }

    void resetDevice()
    {
        setup.manager->closeAudioDevice();
        setup.manager->restartLastAudioDevice();
    }

private:
    AudioIODeviceType& type;
    // A copy of the details; the manager pointer in it is shared with the selector.
    const AudioDeviceSetupDetails setup;

    std::unique_ptr<ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    std::unique_ptr<Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel, inputChanLabel,
        outputChanLabel;
    std::unique_ptr<TextButton> showUIButton, showAdvancedSettingsButton, resetDeviceButton;

    void showCorrectDeviceName (ComboBox* box, bool isInput)
    {
        if (box != nullptr)
        {
            auto* currentDevice = setup.manager->getCurrentAudioDevice();
            auto index = type.getIndexOfDevice (currentDevice, isInput);

            // Box ids are device indexes plus 1. A device that is not found gives -1, which
            // selects "No Device".
            box->setSelectedId (index < 0 ? index : index + 1, dontSendNotification);
        }
    }

    void addNamesToDeviceBox (ComboBox& combo, bool isInputs)
    {
        const StringArray devs (type.getDeviceNames (isInputs));

        combo.clear (dontSendNotification);

        for (int i = 0; i < devs.size(); ++i)
            combo.addItem (devs[i], i + 1);

        combo.addItem (getNoDeviceString(), -1);
        combo.setSelectedId (-1, dontSendNotification);
    }

    int getLowestY() const
    {
        int y = 0;

        for (auto* c : getChildren())
            y = jmax (y, c->getBottom());

        return y;
    }

    void updateControlPanelButton()
    {
        auto* currentDevice = setup.manager->getCurrentAudioDevice();
        // The button is rebuilt on every call, so it follows whether the current device has a
        // control panel.
        showUIButton.reset();

        if (currentDevice != nullptr && currentDevice->hasControlPanel())
        {
            showUIButton.reset (new TextButton ("Control Panel", "Opens the device's own control panel"));
            addAndMakeVisible (showUIButton.get());
            showUIButton->onClick = [this] { showDeviceUIPanel(); };
        }

        resized();
    }

    void updateResetButton()
    {
        if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
        {
            if (currentDevice->hasControlPanel())
            {
                // Unlike the control panel button, this one is kept once it exists and is removed
                // only when the device has no control panel.
                if (resetDeviceButton == nullptr)
                {
                    resetDeviceButton.reset (
                        new TextButton ("Reset Device",
                                        "Resets the audio interface - sometimes needed after changing a device's "
                                        "properties in its custom control panel"));
                    addAndMakeVisible (resetDeviceButton.get());
                    resetDeviceButton->onClick = [this] { resetDevice(); };
                    resized();
                }

                return;
            }
        }

        resetDeviceButton.reset();
    }

    void updateOutputsComboBox()
    {
        // Types that share one device for both directions always get this box, labelled "Device:",
        // even with no output channels requested.
        if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
        {
            if (outputDeviceDropDown == nullptr)
            {
                outputDeviceDropDown.reset (new ComboBox());
                outputDeviceDropDown->onChange = [this] { updateConfig (true, false, false, false); };

                addAndMakeVisible (outputDeviceDropDown.get());

                outputDeviceLabel.reset (new Label ({}, type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:"));
                styleLabel (*outputDeviceLabel);
                outputDeviceLabel->attachToComponent (outputDeviceDropDown.get(), true);
            }

            addNamesToDeviceBox (*outputDeviceDropDown, false);
        }

        showCorrectDeviceName (outputDeviceDropDown.get(), false);
    }

    void updateInputsComboBox()
    {
        if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
        {
            if (inputDeviceDropDown == nullptr)
            {
                inputDeviceDropDown.reset (new ComboBox());
                inputDeviceDropDown->onChange = [this] { updateConfig (false, true, false, false); };
                addAndMakeVisible (inputDeviceDropDown.get());

                inputDeviceLabel.reset (new Label ({}, "Input:"));
                styleLabel (*inputDeviceLabel);
                inputDeviceLabel->attachToComponent (inputDeviceDropDown.get(), true);
            }

            addNamesToDeviceBox (*inputDeviceDropDown, true);
        }

        showCorrectDeviceName (inputDeviceDropDown.get(), true);
    }

    void updateSampleRateComboBox (AudioIODevice* currentDevice)
    {
        if (sampleRateDropDown == nullptr)
        {
            sampleRateDropDown.reset (new ComboBox());
            addAndMakeVisible (sampleRateDropDown.get());

            sampleRateLabel.reset (new Label ({}, "Sample Rate:"));
            styleLabel (*sampleRateLabel);
            sampleRateLabel->attachToComponent (sampleRateDropDown.get(), true);
        }
        else
        {
            sampleRateDropDown->clear();
            // onChange is cleared while the box is refilled, so clearing and adding items cannot
            // call updateConfig. It is set again at the end.
            sampleRateDropDown->onChange = nullptr;
        }

        const auto getFrequencyString = [] (int rate) { return String (rate) + " Hz"; };

        for (auto rate : currentDevice->getAvailableSampleRates())
        {
            const auto intRate = roundToInt (rate);
            // The id is the rate rounded to an integer, for example 44100.0 becomes 44100, so
            // updateConfig can read the rate back from the id.
            sampleRateDropDown->addItem (getFrequencyString (intRate), intRate);
        }

        const auto intRate = roundToInt (currentDevice->getCurrentSampleRate());
        // setText rather than setSelectedId, so a current rate missing from the list is still
        // shown.
        sampleRateDropDown->setText (getFrequencyString (intRate), dontSendNotification);

        sampleRateDropDown->onChange = [this] { updateConfig (false, false, true, false); };
    }

    void updateBufferSizeComboBox (AudioIODevice* currentDevice)
    {
        if (bufferSizeDropDown == nullptr)
        {
            bufferSizeDropDown.reset (new ComboBox());
            addAndMakeVisible (bufferSizeDropDown.get());

            bufferSizeLabel.reset (new Label ({}, "Audio Buffer Size:"));
            styleLabel (*bufferSizeLabel);
            bufferSizeLabel->attachToComponent (bufferSizeDropDown.get(), true);
        }
        else
        {
            bufferSizeDropDown->clear();
            bufferSizeDropDown->onChange = nullptr;
        }

        auto currentRate = currentDevice->getCurrentSampleRate();

        // A rate of 0 is replaced by 48000 so that the millisecond figure can be computed. At
        // 48000 Hz, 256 samples read "256 samples (5.3 ms)".
        if (currentRate == 0)
            currentRate = 48000.0;

        for (auto bs : currentDevice->getAvailableBufferSizes())
            bufferSizeDropDown->addItem (String (bs) + " samples (" + String (bs * 1000.0 / currentRate, 1) + " ms)",
                                         bs);

        // Ids equal buffer sizes in samples, so the current size selects its item directly.
        bufferSizeDropDown->setSelectedId (currentDevice->getCurrentBufferSizeSamples(), dontSendNotification);
        bufferSizeDropDown->onChange = [this] { updateConfig (false, false, false, true); };
    }

public:
    //==============================================================================
    class ChannelSelectorListBox : public ListBox, private ListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType,
            audioOutputType
        };

        //==============================================================================
        ChannelSelectorListBox (const AudioDeviceSetupDetails& setupDetails, BoxType boxType, const String& noItemsText)
            : ListBox ({}, nullptr), setup (setupDetails), type (boxType), noItemsMessage (noItemsText)
        {
            refresh();
            setModel (this);
            styleList (*this);
        }

        void refresh()
        {
            items.clear();

            if (auto* currentDevice = setup.manager->getCurrentAudioDevice())
            {
                if (type == audioInputType)
                    items = currentDevice->getInputChannelNames();
                else if (type == audioOutputType)
                    items = currentDevice->getOutputChannelNames();

                // Channels are grouped in twos: "Out 1", "Out 2", "Out 3" become "Out 1 + 2" and
                // "Out 3".
                if (setup.useStereoPairs)
                {
                    StringArray pairs;

                    for (int i = 0; i < items.size(); i += 2)
                    {
                        auto& name = items[i];

                        // With an odd count, the last channel stands alone.
                        if (i + 1 >= items.size())
                            pairs.add (name.trim());
                        else
                            pairs.add (getNameForChannelPair (name, items[i + 1]));
                    }

                    items = pairs;
                }
            }

            updateContent();
            repaint();
        }

        int getNumRows() override { return items.size(); }

        void paintListBoxItem (int row, Graphics& g, int width, int height, bool rowIsSelected) override
        {
            if (isPositiveAndBelow (row, items.size()))
            {
                auto item = items[row];
                bool enabled = false;
                // The setup is read on each paint. In stereo mode row r covers channel bits 2r and
                // 2r + 1, and it shows as enabled if either bit is set.
                auto config = setup.manager->getAudioDeviceSetup();

                if (setup.useStereoPairs)
                {
                    if (type == audioInputType)
                        enabled = config.inputChannels[row * 2] || config.inputChannels[row * 2 + 1];
                    else if (type == audioOutputType)
                        enabled = config.outputChannels[row * 2] || config.outputChannels[row * 2 + 1];
                }
                else
                {
                    if (type == audioInputType)
                        enabled = config.inputChannels[row];
                    else if (type == audioOutputType)
                        enabled = config.outputChannels[row];
                }

                paintItemRow (g, *this, item, width, height, rowIsSelected, enabled);
            }
        }

        void listBoxItemClicked (int row, const MouseEvent& e) override
        {
            selectRow (row);

            if (e.x < getTickX())
                flipEnablement (row);
        }

        void listBoxItemDoubleClicked (int row, const MouseEvent&) override { flipEnablement (row); }

        void returnKeyPressed (int row) override { flipEnablement (row); }

        void paint (Graphics& g) override
        {
            ListBox::paint (g);

            if (items.isEmpty())
                paintEmptyMessage (g, *this, noItemsMessage);
        }

        /** Short lists keep room for 4 rows. */
        int getBestHeight (int maxHeight)
        {
            // Lists with fewer than 4 channels still keep room for 4 rows. Longer lists show up to
            // maxHeight / rowHeight rows, but at least 2. For a maximum of 100, 25-pixel rows and
            // 10 channels, that is 4 rows, 102 pixels with the outline.
            const auto rows = getNumRows() < 4 ? 4 : jmin (jmax (maxHeight / getRowHeight(), 2), getNumRows());
            return getRowHeight() * rows + getOutlineThickness() * 2;
        }

    private:
        //==============================================================================
        const AudioDeviceSetupDetails setup;
        const BoxType type;
        const String noItemsMessage;
        StringArray items;

        static String getNameForChannelPair (const String& name1, const String& name2)
        {
            String commonBit;

            // Keeps the longest prefix, shorter than name1, that both names share ignoring case.
            // "Out 1" and "Out 2" share "Out ".
            for (int j = 0; j < name1.length(); ++j)
                if (name1.substring (0, j).equalsIgnoreCase (name2.substring (0, j)))
                    commonBit = name1.substring (0, j);

            // Make sure we only split the name at a space, because otherwise, things
            // like "input 11" + "input 12" would become "input 11 + 2"
            while (commonBit.isNotEmpty() && ! CharacterFunctions::isWhitespace (commonBit.getLastCharacter()))
                commonBit = commonBit.dropLastCharacters (1);

            // The second name loses the shared prefix: "Out 1" and "Out 2" give "Out 1 + 2".
            return name1.trim() + " + " + name2.substring (commonBit.length()).trim();
        }

        void flipEnablement (int row)
        {
            jassert (type == audioInputType || type == audioOutputType);

            if (isPositiveAndBelow (row, items.size()))
            {
                auto config = setup.manager->getAudioDeviceSetup();

                if (setup.useStereoPairs)
                {
                    BigInteger bits;
                    auto& original = (type == audioInputType ? config.inputChannels : config.outputChannels);

                    // The first 256 channel bits are folded into 128 pair bits, with pair k set if
                    // channel 2k or 2k + 1 is set. The halved limits are applied to pairs, and
                    // each pair bit is then written back to both of its channels.
                    for (int i = 0; i < 256; i += 2)
                        bits.setBit (i / 2, original[i] || original[i + 1]);

                    if (type == audioInputType)
                    {
                        // Turning off the default channels keeps the manager on this explicit
                        // selection.
                        config.useDefaultInputChannels = false;
                        flipBit (bits, row, setup.minNumInputChannels / 2, setup.maxNumInputChannels / 2);
                    }
                    else
                    {
                        config.useDefaultOutputChannels = false;
                        flipBit (bits, row, setup.minNumOutputChannels / 2, setup.maxNumOutputChannels / 2);
                    }

                    for (int i = 0; i < 256; ++i)
                        original.setBit (i, bits[i / 2]);
                }
                else
                {
                    if (type == audioInputType)
                    {
                        config.useDefaultInputChannels = false;
                        flipBit (config.inputChannels, row, setup.minNumInputChannels, setup.maxNumInputChannels);
                    }
                    else
                    {
                        config.useDefaultOutputChannels = false;
                        flipBit (config.outputChannels, row, setup.minNumOutputChannels, setup.maxNumOutputChannels);
                    }
                }

                setup.manager->setAudioDeviceSetup (config, true);
            }
        }

        static void flipBit (BigInteger& chans, int index, int minNumber, int maxNumber)
        {
            auto numActive = chans.countNumberOfSetBits();

            // Turning a channel off is refused when it would leave the count at or below the
            // minimum.
            if (chans[index])
            {
                if (numActive > minNumber)
                    chans.setBit (index, false);
            }
            else
            {
                // At the maximum, one channel is dropped before the new one is enabled. It is the
                // lowest enabled channel if the new index is above it, and otherwise the highest.
                // With a maximum of 2 and {0, 1} on, clicking 3 gives {1, 3}, and then clicking 0
                // gives {0, 1}.
                if (numActive >= maxNumber)
                {
                    auto firstActiveChan = chans.findNextSetBit (0);
                    chans.clearBit (index > firstActiveChan ? firstActiveChan : chans.getHighestBit());
                }

                chans.setBit (index, true);
            }
        }

        int getTickX() const { return getRowHeight() + 5; }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

private:
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

//==============================================================================
AudioDeviceSelectorComponent::AudioDeviceSelectorComponent (AudioDeviceManager& dm, int minInputChannelsToUse,
                                                            int maxInputChannelsToUse, int minOutputChannelsToUse,
                                                            int maxOutputChannelsToUse, bool showMidiInputOptions,
                                                            bool showMidiOutputSelector,
                                                            bool showChannelsAsStereoPairsToUse,
                                                            bool hideAdvancedOptionsWithButtonToUse)
    : deviceManager (dm),
      minOutputChannels (minOutputChannelsToUse),
      maxOutputChannels (maxOutputChannelsToUse),
      minInputChannels (minInputChannelsToUse),
      maxInputChannels (maxInputChannelsToUse),
      showChannelsAsStereoPairs (showChannelsAsStereoPairsToUse),
      hideAdvancedOptionsWithButton (hideAdvancedOptionsWithButtonToUse)
{
    // Each minimum must be non-negative and no larger than its maximum.
    jassert (minOutputChannels >= 0 && minOutputChannels <= maxOutputChannels);
    jassert (minInputChannels >= 0 && minInputChannels <= maxInputChannels);

    const OwnedArray<AudioIODeviceType>& types = deviceManager.getAvailableDeviceTypes();

    // The type box appears only when there is a choice. Its ids are type indexes plus 1.
    if (types.size() > 1)
    {
        deviceTypeDropDown.reset (new ComboBox());

        for (int i = 0; i < types.size(); ++i)
            deviceTypeDropDown->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (deviceTypeDropDown.get());
        deviceTypeDropDown->onChange = [this] { updateDeviceType(); };

        deviceTypeDropDownLabel.reset (new Label ({}, "Audio Device Type:"));
        deviceTypeDropDownLabel->setJustificationType (Justification::centredRight);
        styleLabel (*deviceTypeDropDownLabel);
        deviceTypeDropDownLabel->attachToComponent (deviceTypeDropDown.get(), true);
    }

    if (showMidiInputOptions)
    {
        midiInputsList.reset (new MidiInputSelectorComponentListBox (deviceManager, "(No MIDI inputs available)"));
        addAndMakeVisible (midiInputsList.get());

        midiInputsLabel.reset (new Label ({}, "MIDI Inputs:"));
        // Top-right alignment keeps the label level with the first row of the tall list.
        midiInputsLabel->setJustificationType (Justification::topRight);
        styleLabel (*midiInputsLabel);
        midiInputsLabel->attachToComponent (midiInputsList.get(), true);

        if (BluetoothMidiDevicePairingDialogue::isAvailable())
        {
            bluetoothButton.reset (new TextButton ("Bluetooth MIDI", "Scan for bluetooth MIDI devices"));
            addAndMakeVisible (bluetoothButton.get());
            bluetoothButton->onClick = [this] { handleBluetoothButton(); };
        }
    }
    else
    {
        midiInputsList.reset();
        midiInputsLabel.reset();
        bluetoothButton.reset();
    }

    if (showMidiOutputSelector)
    {
        midiOutputSelector.reset (new ComboBox());
        addAndMakeVisible (midiOutputSelector.get());
        midiOutputSelector->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel.reset (new Label ("lm", "MIDI Output:"));
        styleLabel (*midiOutputLabel);
        midiOutputLabel->attachToComponent (midiOutputSelector.get(), true);
    }
    else
    {
        midiOutputSelector.reset();
        midiOutputLabel.reset();
    }

    styleLabel (statusLabel);
    // The status line uses the same text colour as the list rows.
    statusLabel.setColour (Label::textColourId, theme::colour (5));
    statusLabel.setJustificationType (Justification::centred);
    addAndMakeVisible (statusLabel);

    deviceManager.addChangeListener (this);
    updateAllControls();
    // The timer repeats updateAllControls every second, so device lists and the status line also
    // follow changes that send no change message.
    startTimer (1000);
}

void AudioDeviceSelectorComponent::timerCallback() { updateAllControls(); }

String AudioDeviceSelectorComponent::getStatusText() const
{
    // An empty status means a device is open.
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return {};

    const auto reason = getNoDeviceReason();
    // A reason of "No device is chosen" gives "No audio device is open: No device is chosen.".
    return reason.isEmpty() ? String ("No audio device is open.") : "No audio device is open: " + reason + ".";
}

String AudioDeviceSelectorComponent::getNoDeviceReason() const
{
    // The checks below run in order, and the first one that applies gives the reason.
    const auto typeName = deviceManager.getCurrentAudioDeviceType();
    auto* type = typeName.isEmpty() ? nullptr : deviceManager.getCurrentDeviceTypeObject();

    // The reason is given when no type is chosen or when the type object does not match the type's
    // name.
    if (type == nullptr || type->getTypeName() != typeName)
        return "No audio device type is chosen";

    // A JACK type's own last problem comes first.
    if (auto* jack = dynamic_cast<JackDeviceType*> (type))
        if (jack->getLastProblem().isNotEmpty())
            return jack->getLastProblem();

    if (type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty())
        return "No " + typeName + " device was found";

    if (auto* standalone = dynamic_cast<StandaloneDeviceManager*> (&deviceManager))
    {
        // Device errors come as sentences, some over several lines; the status is one line.
        auto lines = StringArray::fromLines (standalone->getOpenProblem());
        lines.trim();
        lines.removeEmptyStrings();
        auto problem = lines.joinIntoString (" ");

        // Trailing "." and "!" are removed because getStatusText adds its own full stop: "Device
        // busy!" becomes "Device busy".
        while (problem.endsWithChar ('.') || problem.endsWithChar ('!'))
            problem = problem.dropLastCharacters (1).trimEnd();

        if (problem.isNotEmpty())
            return problem;
    }

    const auto setup = deviceManager.getAudioDeviceSetup();
    // The output device's name is preferred, and the input device's is used when no output is
    // named.
    const auto chosen = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;

    if (chosen.isEmpty())
        return "No device is chosen";

    return "\"" + chosen + "\" could not be opened";
}

AudioDeviceSelectorComponent::~AudioDeviceSelectorComponent()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
}

void AudioDeviceSelectorComponent::resized()
{
    // Starts 15 pixels down, in the same column as the panel's controls.
    Rectangle<int> r (proportionOfWidth (0.35f), 15, proportionOfWidth (0.6f), 3000);
    auto space = itemHeight / 4;

    if (deviceTypeDropDown != nullptr)
    {
        deviceTypeDropDown->setBounds (r.removeFromTop (itemHeight));
        r.removeFromTop (space * 3);
    }

    if (audioDeviceSettingsComp != nullptr)
    {
        // The panel lays itself out first, setting its own height, before that height is used for
        // its bounds.
        audioDeviceSettingsComp->resized();
        audioDeviceSettingsComp->setBounds (
            r.removeFromTop (audioDeviceSettingsComp->getHeight()).withX (0).withWidth (getWidth()));
        r.removeFromTop (space);
    }

    if (midiInputsList != nullptr)
    {
        // The MIDI list is capped at 8 item heights, or at the space left after a gap and one row
        // kept for the output box.
        midiInputsList->setBounds (r.removeFromTop (
            midiInputsList->getBestHeight (jmin (itemHeight * 8, getHeight() - r.getY() - space - itemHeight))));
        r.removeFromTop (space);
    }

    if (bluetoothButton != nullptr)
    {
        bluetoothButton->setBounds (r.removeFromTop (24));
        r.removeFromTop (space);
    }

    if (midiOutputSelector != nullptr)
        midiOutputSelector->setBounds (r.removeFromTop (itemHeight));

    r.removeFromTop (space);
    statusLabel.setBounds (r.removeFromTop (itemHeight * 2).withX (0).withWidth (getWidth()));
}

void AudioDeviceSelectorComponent::updateDeviceType()
{
    // Ids are type indexes plus 1. An index outside the array gives null, so no selection (id 0)
    // changes nothing.
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown->getSelectedId() - 1])
    {
        // The old panel is dropped; updateAllControls builds one for the new type.
        audioDeviceSettingsComp.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);

        // The device manager keeps no error of the default device it tried; name the device.
        if (auto* standalone = dynamic_cast<StandaloneDeviceManager*> (&deviceManager))
        {
            const auto names = type->getDeviceNames (false);
            // The name of the new type's default output device. An out-of-range index gives an
            // empty name, which records no problem.
            const auto tried = names[type->getDefaultDeviceIndex (false)];
            const auto failed = deviceManager.getCurrentAudioDevice() == nullptr && tried.isNotEmpty();
            standalone->setOpenProblem (failed ? "\"" + tried + "\" could not be opened" : String());
        }
        updateAllControls(); // needed in case the type hasn't actually changed
    }
}

void AudioDeviceSelectorComponent::updateMidiOutput()
{
    auto selectedId = midiOutputSelector->getSelectedId();

    // -1 is the "No Device" item, which clears the default output.
    if (selectedId == -1)
        deviceManager.setDefaultMidiOutputDevice ({});
    else
        deviceManager.setDefaultMidiOutputDevice (currentMidiOutputs[selectedId - 1].identifier);
}

void AudioDeviceSelectorComponent::changeListenerCallback (ChangeBroadcaster*) { updateAllControls(); }

void AudioDeviceSelectorComponent::updateAllControls()
{
    if (deviceTypeDropDown != nullptr)
        deviceTypeDropDown->setText (deviceManager.getCurrentAudioDeviceType(), dontSendNotification);

    // The panel is rebuilt only when there is none or the manager's type has changed, so timer
    // ticks keep the existing panel.
    if (audioDeviceSettingsComp == nullptr || audioDeviceSettingsCompType != deviceManager.getCurrentAudioDeviceType())
    {
        audioDeviceSettingsCompType = deviceManager.getCurrentAudioDeviceType();
        audioDeviceSettingsComp.reset();

        // Without a type box, the first available type is used.
        if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeDropDown == nullptr
                                                                     ? 0
                                                                     : deviceTypeDropDown->getSelectedId() - 1])
        {
            AudioDeviceSetupDetails details;
            details.manager = &deviceManager;
            details.minNumInputChannels = minInputChannels;
            details.maxNumInputChannels = maxInputChannels;
            details.minNumOutputChannels = minOutputChannels;
            details.maxNumOutputChannels = maxOutputChannels;
            details.useStereoPairs = showChannelsAsStereoPairs;

            auto* sp = new AudioDeviceSettingsPanel (*type, details, hideAdvancedOptionsWithButton);
            audioDeviceSettingsComp.reset (sp);
            addAndMakeVisible (sp);
            // The new panel fills its controls at once, so it has its full height before resized
            // runs.
            sp->updateAllControls();
        }
    }

    if (midiInputsList != nullptr)
    {
        midiInputsList->updateDevices();
        midiInputsList->updateContent();
        midiInputsList->repaint();
    }

    if (midiOutputSelector != nullptr)
    {
        // The output box is refilled on every call. An output is selected only when it matches the
        // manager's default.
        midiOutputSelector->clear();

        currentMidiOutputs = MidiOutput::getAvailableDevices();

        midiOutputSelector->addItem (getNoDeviceString(), -1);
        midiOutputSelector->addSeparator();

        auto defaultOutputIdentifier = deviceManager.getDefaultMidiOutputIdentifier();
        int i = 0;

        for (auto& out : currentMidiOutputs)
        {
            midiOutputSelector->addItem (out.name, i + 1);

            if (defaultOutputIdentifier.isNotEmpty() && out.identifier == defaultOutputIdentifier)
                midiOutputSelector->setSelectedId (i + 1);

            ++i;
        }
    }

    // Refreshed on every call, so the reason follows device changes within a second.
    statusLabel.setText (getStatusText(), dontSendNotification);
    resized();
}

void AudioDeviceSelectorComponent::handleBluetoothButton()
{
    if (RuntimePermissions::isGranted (RuntimePermissions::bluetoothMidi))
    {
        BluetoothMidiDevicePairingDialogue::open();
    }
    else
    {
        // The request is asynchronous, so the dialogue opens only if the callback finds the
        // permission granted.
        RuntimePermissions::request (RuntimePermissions::bluetoothMidi, [] (auto) {
            if (RuntimePermissions::isGranted (RuntimePermissions::bluetoothMidi))
                BluetoothMidiDevicePairingDialogue::open();
        });
    }
}

juce::ListBox* AudioDeviceSelectorComponent::getMidiInputSelectorListBox() const noexcept
{
    return midiInputsList.get();
}

} // namespace wex
