#pragma once

// Documents that JUCE's XML reader cannot be given, and a guard that turns a hang into a failure.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace xml_testing
{
struct HostileDocument
{
    const char* what;
    std::string text;
};

/** A text of exactly `length` bytes: `head`, then 'x' up to the last `tail.size()` bytes, then
    `tail`. JUCE rounds a string's buffer up to four bytes with its zero byte; a length of 4k - 1
    leaves no slack, so a read past the end lands outside the buffer where AddressSanitizer sees it. */
inline std::string padded (const std::string& head, const std::string& tail, std::size_t length = 63)
{
    auto text = head;
    text.append (length - head.size() - tail.size(), 'x');
    return text + tail;
}

inline std::string nested (int levels, const std::string& inner = {})
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += "</a>";
    return text;
}

inline std::string preset (const std::string& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Program Version=\"2\" Application=\"Pellin2\" "
           "Name=\"hostile\">\r\n  <Parameters Gain=\"0.5\"/>\r\n" +
        content + "</Program>\r\n";
}

inline std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

/** A document of almost maxOutsideXmlBytes whose one attribute value is `count` references "&amp;":
    JUCE's reader, given it as it is, appends each reference by copying the value read so far and
    takes more than a minute over it. */
inline std::string valueOfReferences (int count = 1600000)
{
    return "<Program Notes=\"" + repeated ("&amp;", count) + "\"/>";
}

/** Each overflows the stack, loops for ever or for minutes, or reads past the end of its text in
    JUCE's reader. */
inline std::vector<HostileDocument> hostileDocuments()
{
    return {
        { "cut hexadecimal reference at the end", padded ("<Program><a>", "&#x") },
        { "cut multi-byte character at the end", padded ("<Program><a>", "\xf0") },
        { "cut multi-byte character at the end of a value", padded ("<Program Name=\"", "\xf0") },
        { "instruction then text inside an element", "<a><?x?>b</a>" },
        { "instruction then space and text in a preset", preset ("<?pi data?> text\r\n") },
        { "instruction after text in a preset", preset ("text<?pi?>more") },
        { "entity of a document type that names itself", "<!DOCTYPE a [<!ENTITY e \"x&e;\">]><a>&e;</a>" },
        { "200000 nested elements", preset (nested (200000)) },
    };
}

/** Runs `call` on a thread of its own and gives its result, or nothing when it has not finished
    within the deadline. A call that hangs is left running, so the test fails instead of hanging
    the whole run; it must own everything it reads. */
template <typename Call>
auto resultWithin (Call call, std::chrono::seconds deadline = std::chrono::seconds (60))
    -> std::optional<decltype (call())>
{
    using Result = decltype (call());
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    std::thread ([promise, call = std::move (call)]() mutable { promise->set_value (call()); }).detach();

    if (future.wait_for (deadline) != std::future_status::ready)
        return std::nullopt;

    return future.get();
}
} // namespace xml_testing
