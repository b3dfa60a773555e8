#pragma once

#include <jack/jack.h>
#include <jack/transport.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

/** A JACK server of its own for a test: the dummy driver at 48 kHz, 256 frames, under a name no
    other process uses, made the default server of this process while it runs. */
class JackTestServer
{
public:
    JackTestServer()
    {
        name = "pellin-test-" + std::to_string (::getpid()) + "-" + std::to_string (counter()++);
        start();
    }

    ~JackTestServer() { stop(); }

    /** Starts the server (again, after stop(), under the same name) and waits until it takes
        clients. */
    void start()
    {
        if (pid != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        // The server waits for its clients' answers (a new client is announced to every other one)
        // for the client timeout, 500 ms unless told: a loaded machine's clients answer later, and
        // the server then refuses the new client.
        std::vector<std::string> args { "jackd", "--no-realtime", "-t", "20000", "-n", name,
                                        "-d",    "dummy",         "-r", "48000", "-p", "256" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, "jackd", &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy (&actions);
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (pid != 0 && std::chrono::steady_clock::now() < deadline)
        {
            jack_status_t status {};
            if (auto* probe = jack_client_open ("probe", JackNoStartServer, &status))
            {
                jack_client_close (probe);
                running = true;
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    }

    void stop()
    {
        if (pid != 0)
        {
            ::kill (pid, SIGTERM);
            int status = 0;
            ::waitpid (pid, &status, 0);
            pid = 0;
        }
        running = false;
    }

    bool isRunning() const noexcept { return running; }
    const std::string& getName() const noexcept { return name; }

    JackTestServer (const JackTestServer&) = delete;
    JackTestServer& operator= (const JackTestServer&) = delete;

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }

    std::string name;
    pid_t pid = 0;
    bool running = false;
};

/** Another client on the test server: plays a sine on two output ports, records what reaches its
    two input ports, and can act as timebase master reporting a bar, beat and tick of our choosing. */
class JackTestClient
{
public:
    static constexpr double sineFrequency = 440.0;

    explicit JackTestClient (const char* clientName = "tester")
    {
        jack_status_t status {};
        client = jack_client_open (clientName, JackNoStartServer, &status);

        if (client == nullptr)
            return;

        outputs[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outputs[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        inputs[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        inputs[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~JackTestClient() { close(); }

    void close()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
            client = nullptr;
        }
    }

    bool isOpen() const noexcept { return client != nullptr; }
    jack_client_t* get() const noexcept { return client; }

    bool becomeTimebaseMaster() { return jack_set_timebase_callback (client, 0, timebase, this) == 0; }
    void releaseTimebase() { jack_release_timebase (client); }
    void start() { jack_transport_start (client); }
    void stop() { jack_transport_stop (client); }
    /** Moves the transport, so that a stopped master reports its position again. */
    void relocate() { jack_transport_locate (client, ++relocations * 16); }
    /** Whether the transport still carries a bar, beat and tick (a released master's last
        position stays for a cycle or two). */
    bool reportsBarBeatTick() const
    {
        jack_position_t position {};
        jack_transport_query (client, &position);
        return (position.valid & JackPositionBBT) != 0;
    }
    /** The ticks per beat the transport carries now. */
    double reportedTicksPerBeat() const
    {
        jack_position_t position {};
        jack_transport_query (client, &position);
        return position.ticks_per_beat;
    }

    std::atomic<double> tempo { 120.0 };
    std::atomic<int> bar { 1 }, beat { 1 }, tick { 0 };
    std::atomic<double> ticksPerBeat { 1920.0 };

    /** Peak of the recorded input since the last reset. */
    float getInputPeak() const noexcept { return inputPeak.load(); }
    void resetInputPeak() noexcept { inputPeak = 0.0f; }

private:
    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackTestClient*> (arg);
        auto* left = static_cast<float*> (jack_port_get_buffer (self.outputs[0], frames));
        auto* right = static_cast<float*> (jack_port_get_buffer (self.outputs[1], frames));
        const auto step = 2.0 * juce::MathConstants<double>::pi * sineFrequency / 48000.0;

        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            left[i] = right[i] = static_cast<float> (0.5 * std::sin (self.phase));
            self.phase = std::fmod (self.phase + step, 2.0 * juce::MathConstants<double>::pi);
        }

        float peak = self.inputPeak.load();
        for (auto* port : self.inputs)
        {
            const auto* data = static_cast<const float*> (jack_port_get_buffer (port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i)
                peak = std::max (peak, std::abs (data[i]));
        }
        self.inputPeak = peak;
        return 0;
    }

    static void timebase (jack_transport_state_t, jack_nframes_t, jack_position_t* position, int, void* arg)
    {
        auto& self = *static_cast<JackTestClient*> (arg);
        position->valid = JackPositionBBT;
        position->bar = self.bar;
        position->beat = self.beat;
        position->tick = self.tick;
        position->bar_start_tick = 0;
        position->beats_per_bar = 4;
        position->beat_type = 4;
        position->ticks_per_beat = self.ticksPerBeat;
        position->beats_per_minute = self.tempo;
    }

    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] {};
    jack_port_t* inputs[2] {};
    double phase = 0.0;
    std::atomic<float> inputPeak { 0.0f };
    jack_nframes_t relocations = 0;
};
