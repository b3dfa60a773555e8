// The build's factory content tool:
//   factory_generator bank SOURCE.txt OUTPUT.xml            the factory bank
//   factory_generator partsets KIND SOURCE.txt OUTPUT.xml   a factory partset list of KIND
// Sources are described in FactorySource.h. The XML is written by JUCE's XmlElement in its default
// text format, so number forms, quoting and layout are exactly those of presets the program saves.

#include "resources/factory/FactorySource.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace
{
// Written as the Application attribute of the bank and of every program and partset. The version
// string goes only into each program's AppVersion.
constexpr const char* applicationName = "Pellin2";
constexpr const char* applicationVersion = "2.4.1";
// presetVersion is the Version attribute of each Program and Partset element; bankVersion is that
// of the Bank root.
constexpr int presetVersion = 2;
constexpr int bankVersion = 1;

// Reads the whole file in binary mode, so line endings reach the source parser unchanged. A file
// that cannot be opened throws, and main reports that with exit code 1.
std::string readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        throw std::runtime_error ("Cannot read " + path);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

void writeFile (const std::string& path, const std::string& bytes)
{
    // Write beside the target and rename, so that an interrupted build never leaves half a file.
    const auto temporary = path + ".part";
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out (temporary, std::ios::binary | std::ios::trunc);
        out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
        if (! out)
            throw std::runtime_error ("Cannot write " + temporary);
    }
    // Any failure throws, so the build sees a non-zero exit code.
    if (std::rename (temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error ("Cannot replace " + path);
}

// Source text is taken as UTF-8, so names and notes outside ASCII reach the XML intact.
juce::String text (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); }

// Values are single-precision numbers widened to double, as the program writes its own presets.
void setValue (juce::XmlElement& parameters, const std::string& name, float value)
{
    parameters.setAttribute (text (name), static_cast<double> (value));
}

// Builds one Program element: the header attributes, then a Parameters child with one attribute
// per table parameter in index order. Each attribute is named by the parameter id and holds
// program.values at that parameter's index, so values must be laid out in table order.
juce::XmlElement makeProgram (const factory::Program& program)
{
    juce::XmlElement element ("Program");
    element.setAttribute ("Version", presetVersion);
    element.setAttribute ("Application", applicationName);
    element.setAttribute ("Name", text (program.name));
    element.setAttribute ("Author", text (program.author));
    element.setAttribute ("Notes", text (program.notes));
    element.setAttribute ("Tags", text (program.tags));
    element.setAttribute ("AppVersion", applicationVersion);

    auto* parameters = element.createNewChildElement ("Parameters");
    for (const auto& parameter : factory::getParameters())
        setValue (*parameters, parameter.id, program.values[static_cast<size_t> (parameter.index)]);
    return element;
}

// Converts the whole document to UTF-8 bytes for writeFile.
std::string toDocument (const juce::XmlElement& root) { return root.toString().toStdString(); }

// Parses the whole source before anything is written, so a source error throws without touching
// the output. Programs keep their source order in the bank.
int writeBank (const std::string& sourcePath, const std::string& outputPath)
{
    const auto bank = factory::readBank (readFile (sourcePath), sourcePath);

    juce::XmlElement root ("Bank");
    root.setAttribute ("Version", bankVersion);
    root.setAttribute ("Application", applicationName);
    // addChildElement takes ownership of this heap copy.
    for (const auto& program : bank.programs)
        root.addChildElement (new juce::XmlElement (makeProgram (program)));

    writeFile (outputPath, toDocument (root));
    return 0;
}

// Works like writeBank, but an unknown kind throws before the source is read. Each Partset gets
// one attribute per element of the kind, named by its attributeName and taking the value at the
// same position in partset.values.
int writePartsets (const std::string& kindName, const std::string& sourcePath, const std::string& outputPath)
{
    const auto* kind = factory::findPartsetKind (kindName);
    if (kind == nullptr)
        throw std::runtime_error ("Unknown partset kind " + kindName);

    juce::XmlElement root ("Partsets");
    for (const auto& partset : factory::readPartsets (*kind, readFile (sourcePath), sourcePath))
    {
        auto* element = root.createNewChildElement ("Partset");
        element->setAttribute ("Name", text (partset.name));
        element->setAttribute ("Version", presetVersion);
        element->setAttribute ("Application", applicationName);
        auto* parameters = element->createNewChildElement ("Parameters");
        for (size_t i = 0; i < kind->elements.size(); ++i)
            setValue (*parameters, kind->elements[i].attributeName, partset.values[i]);
    }

    writeFile (outputPath, toDocument (root));
    return 0;
}
} // namespace

// Exit codes: 0 after writing; 2 for an unknown command or a wrong argument count, with nothing
// read; 1 when reading, parsing or writing throws. "bank" needs exactly three arguments and
// "partsets" exactly four.
int main (int argc, char** argv)
{
    try
    {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "bank" && argc == 4)
            return writeBank (argv[2], argv[3]);
        if (command == "partsets" && argc == 5)
            return writePartsets (argv[2], argv[3], argv[4]);

        std::cerr << "usage: factory_generator bank SOURCE OUTPUT\n"
                     "       factory_generator partsets KIND SOURCE OUTPUT\n";
        return 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "factory_generator: " << e.what() << "\n";
        return 1;
    }
}
