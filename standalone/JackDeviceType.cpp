#include "standalone/JackDeviceType.h"

#include "standalone/JackDevice.h"
#include "standalone/JackLibrary.h"

JackDeviceType::JackDeviceType (const juce::String& name) : juce::AudioIODeviceType (typeName), clientName (name) {}

JackDeviceType::~JackDeviceType()
{
    stopTimer();
    masterReference.clear();
}

void JackDeviceType::scanForDevices()
{
    hasScanned = true;
    inputNames.clear();
    outputNames.clear();

    const auto* library = JackLibrary::get();

    if (library == nullptr)
    {
        lastProblem = "JACK is not installed";
        return;
    }

    jack_status_t status {};
    auto* client = library->clientOpen ((clientName + "-scan").toRawUTF8(), JackNoStartServer, &status);

    if (client == nullptr)
    {
        lastProblem = "No JACK server is running";

        if (! isTimerRunning())
            startTimer (serverPollIntervalMs);

        return;
    }

    lastProblem.clear();
    const juce::String scanName (library->getClientName (client));

    auto collect = [&] (unsigned long flags, juce::StringArray& names) {
        if (const char** ports = library->getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
        {
            for (int i = 0; ports[i] != nullptr; ++i)
            {
                const auto owner = juce::String (ports[i]).upToFirstOccurrenceOf (":", false, false);

                // Our own clients (the scan's and every running device's) are not devices to use.
                if (owner == scanName || owner == clientName || owner.startsWith (clientName + "-"))
                    continue;

                names.addIfNotAlreadyThere (owner);
            }

            library->freeMemory (ports);
        }
    };

    // A client's output ports feed our inputs and its input ports take our outputs.
    collect (JackPortIsOutput, inputNames);
    collect (JackPortIsInput, outputNames);
    library->clientClose (client);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    jassert (hasScanned);
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    const auto& names = forInput ? inputNames : outputNames;
    // The hardware client is the natural default when there is one.
    const auto system = names.indexOf ("system");
    return system >= 0 ? system : 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* jack = dynamic_cast<JackDevice*> (device))
        return (asInput ? inputNames : outputNames)
            .indexOf (asInput ? jack->getInputClient() : jack->getOutputClient());

    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    jassert (hasScanned);

    if (! outputNames.contains (outputDeviceName) && ! inputNames.contains (inputDeviceName))
        return nullptr;

    juce::WeakReference<JackDeviceType> self (this);
    auto device = std::make_unique<JackDevice> (
        outputNames.contains (outputDeviceName) ? outputDeviceName : juce::String(),
        inputNames.contains (inputDeviceName) ? inputDeviceName : juce::String(), clientName, [self] {
            if (self != nullptr)
                self->serverWentAway();
        });

    if (device->getLastError().isNotEmpty())
    {
        lastProblem = device->getLastError();
        return nullptr;
    }

    return device.release();
}

void JackDeviceType::serverWentAway()
{
    // A server on its way down may still take a client for a moment, so it is not asked: its
    // clients are gone, and the device manager closes a device that is no longer listed.
    inputNames.clear();
    outputNames.clear();
    lastProblem = "The JACK server has shut down";
    startTimer (serverPollIntervalMs);
    callDeviceChangeListeners();
}

void JackDeviceType::timerCallback()
{
    const auto problem = lastProblem;
    scanForDevices();

    if (lastProblem.isNotEmpty())
    {
        // Still no server: the shutdown stays the better explanation than a missing server.
        if (problem == "The JACK server has shut down")
            lastProblem = problem;

        return;
    }

    stopTimer();
    callDeviceChangeListeners();

    if (onServerFound != nullptr)
        onServerFound();
}
