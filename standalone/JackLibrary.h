#pragma once

#include <jack/jack.h>
#include <jack/transport.h>

/**
    The JACK client library, loaded when first needed so that the program runs where JACK is not
    installed. Only the header's types are used at build time; every function is looked up by name.
*/
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_unregister) portUnregister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_free) freeMemory = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_transport_query) transportQuery = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_set_sample_rate_callback) setSampleRateCallback = nullptr;

    /** The loaded library, or null when it or one of the functions the device needs is missing.
        Loads once per process; thread-safe. */
    static const JackLibrary* get() noexcept;

    /** The transport query of the library; a missing library or symbol reports state 0 and an
        all-zero position. [audio thread] */
    static jack_transport_state_t queryTransport (jack_client_t* client, jack_position_t* position) noexcept;
};
