#include "standalone/JackLibrary.h"

#include <cstring>
#include <dlfcn.h>

namespace
{
template <typename Function>
bool resolve (void* handle, const char* name, Function& function) noexcept
{
    function = reinterpret_cast<Function> (::dlsym (handle, name));
    return function != nullptr;
}

void ignoreMessage (const char*) {}

JackLibrary load() noexcept
{
    JackLibrary library;
    void* handle = ::dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        handle = ::dlopen ("libjack.so", RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
        return library;

    // The library prints every failed attempt to reach a server, and its other complaints, on the
    // program's standard error. What the user needs to know reaches the device page through the
    // status of each call instead.
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;

    if (resolve (handle, "jack_set_error_function", setErrorFunction))
        setErrorFunction (ignoreMessage);

    if (resolve (handle, "jack_set_info_function", setInfoFunction))
        setInfoFunction (ignoreMessage);

    // The transport query is optional: without it the device simply follows no transport.
    resolve (handle, "jack_transport_query", library.transportQuery);
    // So are the notifications of a new buffer size or rate: without them a device follows a
    // change only once it is opened again.
    resolve (handle, "jack_set_buffer_size_callback", library.setBufferSizeCallback);
    resolve (handle, "jack_set_sample_rate_callback", library.setSampleRateCallback);

    const bool complete = resolve (handle, "jack_client_open", library.clientOpen) &&
        resolve (handle, "jack_client_close", library.clientClose) &&
        resolve (handle, "jack_get_client_name", library.getClientName) &&
        resolve (handle, "jack_activate", library.activate) &&
        resolve (handle, "jack_deactivate", library.deactivate) &&
        resolve (handle, "jack_get_sample_rate", library.getSampleRate) &&
        resolve (handle, "jack_get_buffer_size", library.getBufferSize) &&
        resolve (handle, "jack_set_process_callback", library.setProcessCallback) &&
        resolve (handle, "jack_on_shutdown", library.onShutdown) &&
        resolve (handle, "jack_port_register", library.portRegister) &&
        resolve (handle, "jack_port_unregister", library.portUnregister) &&
        resolve (handle, "jack_port_get_buffer", library.portGetBuffer) &&
        resolve (handle, "jack_port_name", library.portName) && resolve (handle, "jack_get_ports", library.getPorts) &&
        resolve (handle, "jack_free", library.freeMemory) && resolve (handle, "jack_connect", library.connect);

    if (! complete)
        library.clientOpen = nullptr;

    // The library stays loaded for the life of the process: clients may still run at exit.
    return library;
}
} // namespace

const JackLibrary* JackLibrary::get() noexcept
{
    static const JackLibrary library = load();
    return library.clientOpen != nullptr ? &library : nullptr;
}

jack_transport_state_t JackLibrary::queryTransport (jack_client_t* client, jack_position_t* position) noexcept
{
    std::memset (position, 0, sizeof (jack_position_t));
    const auto* library = get();

    if (library == nullptr || library->transportQuery == nullptr || client == nullptr)
        return JackTransportStopped;

    return library->transportQuery (client, position);
}
