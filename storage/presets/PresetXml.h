#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Shared vocabulary of preset and partset XML: names, the texts users see when something cannot
    be read or written, and the small readers every loader uses. */
namespace presets
{
inline constexpr int formatVersion = 2;
inline constexpr const char* applicationName = "Pellin2";
/** Written by the previous major version; its presets are still ours. */
inline constexpr const char* previousApplicationName = "Pellin";
inline constexpr const char* appVersion = "2.4.1";

namespace messages
{
inline constexpr const char* notCreatedForUs = "Preset could not be loaded because it was not created for Pellin2.";
inline constexpr const char* newerVersion =
    "Preset could not be loaded because it was created with a newer version of Pellin2.";
inline constexpr const char* invalidData = "Pellin2 preset could not be loaded because the specified file does not "
                                           "appear to contain valid preset data.";
inline constexpr const char* invalidState =
    "Pellin2 state could not be restored because it does not appear to contain valid preset data.";
inline constexpr const char* cannotWrite =
    "Preset could not be saved because Pellin2 cannot write to the specified file.";
inline constexpr const char* notLoaded = "Preset could not be loaded.";
inline constexpr const char* stateNotLoaded = "Pellin2 preset could not be loaded.";
} // namespace messages

/** True for "Pellin2" and "Pellin", ignoring case. */
bool isOwnApplication (const juce::String& application);

/** The integer attribute "Version"; 0 when it is absent or not a number. */
int getVersion (const juce::XmlElement& element);
void setVersion (juce::XmlElement& element, int version);

/** A deep copy of the 1-based child n of a "Bank" or "Partsets" element (names compared exactly);
    null for any other element or an n out of range. */
std::unique_ptr<juce::XmlElement> getBankProgram (const juce::XmlElement* bank, int n);

/** The first child whose name equals the given one ignoring case. */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& element, const juce::String& name);
juce::XmlElement* findChildIgnoringCase (juce::XmlElement& element, const juce::String& name);

/** The attribute as a double when it exists and is a finite number; a text such as "nan" or "inf"
    counts as missing, so that it never reaches a parameter. */
bool readFiniteAttribute (const juce::XmlElement& element, const juce::String& name, double& value);

/** The text after the URL's last "/" as an integer; 0 when it is not a number. */
int getTrailingIndex (const juce::String& url);

/**
    Switches the calling thread's locale to "C" for the lifetime of the object, so that anything
    formatting numbers through the C library writes them the same way everywhere. Other threads
    keep their locale.
*/
class ScopedCLocale
{
public:
    ScopedCLocale();
    ~ScopedCLocale();

    ScopedCLocale (const ScopedCLocale&) = delete;
    ScopedCLocale& operator= (const ScopedCLocale&) = delete;

private:
    void* previous = nullptr;
};

/**
    Writes the element as an XML document (UTF-8 declaration, two-space indentation, attributes
    wrapped after column 60, CR LF) to the file without ever leaving it half written: the text goes
    to a temporary file in the same folder, which replaces the old file only once it is complete.
    A failure leaves the old file as it was and throws std::runtime_error with the cannot-write text.
*/
void writeXmlDocument (const juce::XmlElement& xml, const juce::File& file);
} // namespace presets
