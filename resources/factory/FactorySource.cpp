/*
 * Parses the text sources of the factory programs and partsets into normalised parameter values,
 * and turns every malformed input into a std::runtime_error of the form "source:line: problem".
 * readLines reduces the text to keyword lines. readBank and readPartsets then act on each keyword
 * in turn, starting a new record at each "program" or "partset" line. Assignment lines go through
 * assign, which expands a "name*" target into one target per voice and rejects unknown or repeated
 * parameters. The set of assigned slots is shared by one record's lines and is cleared at each new
 * record. After the last line, programs are checked for their required fields, sorted, checked for
 * names that clash or order differently without case, checked for identical values, and the
 * default's position is checked against the sorted list.
 */
#include "resources/factory/FactorySource.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <stdexcept>

namespace factory
{
namespace
{
// Number of voices: a "name*" assignment expands to the suffixes 1 to numVoices, and anyVoiceOn
// looks at the parameters "On1" to "On5".
constexpr int numVoices = 5;

std::string trim (const std::string& text)
{
    // Strips spaces, tabs and carriage returns from both ends, so "  a b\r" becomes "a b". Text
    // made only of these characters gives an empty string.
    const auto first = text.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\r") - first + 1);
}

std::string lowerCase (std::string text)
{
    // The cast to unsigned char keeps bytes above 127 out of the negative range, which
    // std::tolower does not accept.
    for (auto& c : text)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return text;
}

std::vector<std::string> split (const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in (text);
    // Every part is trimmed, so "Echo, Filter" gives "Echo" and "Filter".
    while (std::getline (in, part, separator))
        parts.push_back (trim (part));
    // getline yields no field after a trailing separator, so one is added here: "a,b," gives three
    // parts, not two. An empty text gives no parts at all.
    if (! text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

struct Line
{
    // The 1-based line of the raw source, used in error messages.
    int number;
    std::string keyword;
    std::string rest;
};

/** The meaningful lines: keyword and rest, or for assignments the keyword "=" and the whole line. */
std::vector<Line> readLines (const std::string& text)
{
    std::vector<Line> lines;
    std::istringstream in (text);
    std::string raw;
    // The count includes skipped blank and comment lines, so reported line numbers match the
    // source file.
    for (int number = 1; std::getline (in, raw); ++number)
    {
        const auto line = trim (raw);
        if (line.empty() || line[0] == '#')
            continue;
        // Any line containing "=" anywhere becomes an assignment, whatever its first word. A notes
        // or tags line containing "=" is therefore read as an assignment.
        if (line.find ('=') != std::string::npos)
        {
            lines.push_back ({ number, "=", line });
            continue;
        }
        // The keyword ends at the first blank. A line with no blank, such as a bare "program",
        // gets an empty rest, which the callers reject where a name is needed.
        const auto blank = line.find_first_of (" \t");
        const auto keyword = line.substr (0, blank);
        lines.push_back ({ number, keyword, blank == std::string::npos ? std::string() : trim (line.substr (blank)) });
    }
    return lines;
}

[[noreturn]] void fail (const std::string& sourceName, int line, const std::string& problem)
{
    // Produces messages such as "bank.txt:12: unknown keyword \"x\"".
    throw std::runtime_error (sourceName + ":" + std::to_string (line) + ": " + problem);
}

/** Names must sort the same with and without case, so that every reader finds the same order. */
void checkOrder (const std::vector<std::pair<std::string, int>>& sortedNames, const std::string& sourceName)
{
    // Expects the names already sorted in byte order by nameLess. Each adjacent pair is then
    // compared in lower case, which finds duplicates that differ only in case, citing both lines.
    for (size_t i = 1; i < sortedNames.size(); ++i)
    {
        const auto& [previous, previousLine] = sortedNames[i - 1];
        const auto& [name, line] = sortedNames[i];
        if (lowerCase (previous) == lowerCase (name))
            fail (sourceName, line,
                  "the name \"" + name + "\" is already used on line " + std::to_string (previousLine));
        // Byte order puts "Zed" before "apple" because 'Z' is below 'a', but in lower case "zed"
        // comes after "apple", so this pair is rejected.
        if (! (lowerCase (previous) < lowerCase (name)))
            fail (sourceName, line,
                  "\"" + name + "\" and \"" + previous + "\" sort differently when letter case is ignored");
    }
}

std::string joinTags (const std::string& text, const std::string& sourceName, int line)
{
    // Tags must match one of these categories exactly, including letter case, after trimming.
    const auto& categories = getCategories();
    std::string tags;
    std::set<std::string> seen;
    for (const auto& tag : split (text, ','))
    {
        if (std::find (categories.begin(), categories.end(), tag) == categories.end())
            fail (sourceName, line, "\"" + tag + "\" is not one of the default categories");
        if (! seen.insert (tag).second)
            fail (sourceName, line, "the category \"" + tag + "\" is given twice");
        // Joined without blanks: "Echo, Filter" is stored as "Echo,Filter".
        tags += (tags.empty() ? "" : ",") + tag;
    }
    // An empty rest splits into no parts at all, so a bare "tags" line ends here.
    if (tags.empty())
        fail (sourceName, line, "no category given");
    return tags;
}

/** Applies one assignment line to values, where lookUp gives the parameter for a name. */
template <typename LookUp>
void assign (const Line& line, std::vector<float>& values, std::set<int>& assigned, const LookUp& lookUp,
             const std::string& sourceName)
{
    // For assignment lines the rest is the whole line, and readLines only makes such a line when
    // it contains "=", so the position is always found. Only the first "=" separates name from
    // value.
    const auto equals = line.rest.find ('=');
    const auto name = trim (line.rest.substr (0, equals));
    const auto valueText = trim (line.rest.substr (equals + 1));

    std::vector<std::pair<std::string, std::string>> targets; // parameter name, value text
    // "Pan* = L 40 | R 40 | C" becomes Pan1, Pan2 and Pan3 with one text each, and Pan4 and Pan5
    // keep their values. More texts than numVoices is an error.
    if (! name.empty() && name.back() == '*')
    {
        const auto base = name.substr (0, name.size() - 1);
        auto texts = split (valueText, '|');
        if (texts.size() == 1)
            texts.assign (numVoices, texts.front());
        if (texts.size() > static_cast<size_t> (numVoices))
            fail (sourceName, line.number, "more values than voices for " + name);
        for (size_t v = 0; v < texts.size(); ++v)
            targets.emplace_back (base + std::to_string (v + 1), texts[v]);
    }
    else
    {
        targets.emplace_back (name, valueText);
    }

    for (const auto& [target, text] : targets)
    {
        // lookUp returns the parameter that parses the text and the slot in values. A null
        // parameter means the name is unknown.
        const auto found = lookUp (target);
        if (found.first == nullptr)
            fail (sourceName, line.number, "unknown parameter \"" + target + "\"");
        const auto slot = found.second;
        // Slots already set in the current record. Setting one again, directly or through a "*"
        // line, fails: for example "Pan1 = C" followed by "Pan* = L 40" fails at Pan1.
        if (! assigned.insert (slot).second)
            fail (sourceName, line.number, target + " is set twice");
        try
        {
            // parseValue converts the display text or units into a normalised value. Its error
            // text is thrown again with the source name and line in front.
            values[static_cast<size_t> (slot)] = parseValue (*found.first, text);
        }
        catch (const std::runtime_error& e)
        {
            fail (sourceName, line.number, e.what());
        }
    }
}

// One default for each entry of getParameters, in that order.
std::vector<float> defaultValues()
{
    std::vector<float> values;
    for (const auto& parameter : getParameters())
        values.push_back (parameter.defaultValue);
    return values;
}

// A voice counts as on when the normalised value of its "On" parameter is above 0.5. The result of
// findParameter is used without a check, so "On1" to "On5" must exist.
bool anyVoiceOn (const std::vector<float>& values)
{
    for (int v = 1; v <= numVoices; ++v)
        if (values[static_cast<size_t> (findParameter ("On" + std::to_string (v))->index)] > 0.5f)
            return true;
    return false;
}

// Called when the next program starts and after the last line, so every failure here points at the
// program's own "program" line rather than where the text ended.
void finishProgram (Program& program, const std::string& sourceName)
{
    if (program.tags.empty())
        fail (sourceName, program.line, "\"" + program.name + "\" has no tags");
    if (program.notes.empty())
        fail (sourceName, program.line, "\"" + program.name + "\" has no notes");
    if (program.author.empty())
        fail (sourceName, program.line, "\"" + program.name + "\" has no author");
    if (! anyVoiceOn (program.values))
        fail (sourceName, program.line, "\"" + program.name + "\" has no voice on");
}
} // namespace

// Plain byte comparison; checkOrder rejects any bank in which this order differs from the order
// ignoring case.
bool nameLess (const std::string& a, const std::string& b) { return a < b; }

Bank readBank (const std::string& text, const std::string& sourceName)
{
    Bank bank;
    // Each program takes the latest "author" line before its "program" line. Author and default
    // lines are handled before the empty-programs check, so they may come first in the file.
    std::string author;
    int defaultLine = 0;
    std::vector<Program> programs;
    std::set<int> assigned;

    auto lookUp = [] (const std::string& id) {
        const auto* parameter = findParameter (id);
        return std::pair { parameter, parameter == nullptr ? -1 : parameter->index };
    };

    for (const auto& line : readLines (text))
    {
        if (line.keyword == "author")
        {
            author = line.rest;
        }
        else if (line.keyword == "default")
        {
            // The last " at " splits the line, so a name may itself contain " at ": "First Light
            // at 41" gives the name "First Light" and position 41. A position that is not a number
            // gives 0 from atoi, which the final position check rejects. A later default line
            // replaces an earlier one.
            const auto at = line.rest.rfind (" at ");
            if (at == std::string::npos)
                fail (sourceName, line.number, "expected \"default NAME at POSITION\"");
            bank.defaultName = trim (line.rest.substr (0, at));
            bank.defaultPosition = std::atoi (line.rest.substr (at + 4).c_str());
            defaultLine = line.number;
        }
        else if (line.keyword == "program")
        {
            // The previous program is checked before the new one is appended, while it is still
            // programs.back().
            if (! programs.empty())
                finishProgram (programs.back(), sourceName);
            if (line.rest.empty())
                fail (sourceName, line.number, "a program needs a name");
            // Field order follows Program: name, author, tags, notes, values, line. Tags and notes
            // start empty.
            programs.push_back ({ line.rest, author, {}, {}, defaultValues(), line.number });
            // Assignments are checked for repeats only within one program.
            assigned.clear();
        }
        else if (programs.empty())
        {
            fail (sourceName, line.number, "\"" + line.keyword + "\" before the first program");
        }
        else if (line.keyword == "tags")
        {
            programs.back().tags = joinTags (line.rest, sourceName, line.number);
        }
        else if (line.keyword == "notes")
        {
            programs.back().notes = line.rest;
        }
        else if (line.keyword == "=")
        {
            assign (line, programs.back().values, assigned, lookUp, sourceName);
        }
        else
        {
            fail (sourceName, line.number, "unknown keyword \"" + line.keyword + "\"");
        }
    }
    if (programs.empty())
        fail (sourceName, 1, "no programs");
    finishProgram (programs.back(), sourceName);

    // The bank is stored sorted in byte order. checkOrder then confirms that this order agrees
    // with the order ignoring case.
    std::sort (programs.begin(), programs.end(),
               [] (const Program& a, const Program& b) { return nameLess (a.name, b.name); });
    std::vector<std::pair<std::string, int>> names;
    for (const auto& program : programs)
        names.emplace_back (program.name, program.line);
    checkOrder (names, sourceName);

    // Compares every pair of value vectors for exact equality, which takes n²/2 comparisons. The
    // program later in sorted order is the one reported.
    for (size_t i = 0; i < programs.size(); ++i)
        for (size_t j = i + 1; j < programs.size(); ++j)
            if (programs[i].values == programs[j].values)
                fail (sourceName, programs[j].line,
                      "\"" + programs[j].name + "\" has the same values as \"" + programs[i].name + "\"");

    if (bank.defaultName.empty())
        fail (sourceName, 1, "no default program named");
    const auto position = bank.defaultPosition;
    // The position counts from 1 in the sorted bank: "at 41" must name programs[40]. A position of
    // 0 or one past the end fails here.
    if (position < 1 || position > static_cast<int> (programs.size()) ||
        programs[static_cast<size_t> (position - 1)].name != bank.defaultName)
        fail (sourceName, defaultLine,
              "\"" + bank.defaultName + "\" is not at position " + std::to_string (position) + " of the sorted bank");

    // The programs are moved into the bank only after every check has passed.
    bank.programs = std::move (programs);
    return bank;
}

std::vector<Partset> readPartsets (const PartsetKind& kind, const std::string& text, const std::string& sourceName)
{
    std::vector<Partset> partsets;
    std::vector<std::pair<std::string, int>> names;
    std::set<int> assigned;

    // Maps an attribute name to its element's position in the kind, which is also its slot in the
    // partset values. The element's parameterIndex selects the parameter whose units parseValue
    // uses.
    auto lookUp = [&kind] (const std::string& attribute) {
        for (size_t i = 0; i < kind.elements.size(); ++i)
            if (kind.elements[i].attributeName == attribute)
                return std::pair { &getParameters()[static_cast<size_t> (kind.elements[i].parameterIndex)],
                                   static_cast<int> (i) };
        return std::pair<const Parameter*, int> { nullptr, -1 };
    };

    for (const auto& line : readLines (text))
    {
        if (line.keyword == "partset")
        {
            if (line.rest.empty())
                fail (sourceName, line.number, "a partset needs a name");
            Partset partset { line.rest, {} };
            // Values start at the defaults of each element's parameter, in element order.
            for (const auto& element : kind.elements)
                partset.values.push_back (getParameters()[static_cast<size_t> (element.parameterIndex)].defaultValue);
            partsets.push_back (std::move (partset));
            // The names are kept apart, with their lines, for the duplicate check. The partsets
            // themselves keep their source order.
            names.emplace_back (line.rest, line.number);
            assigned.clear();
        }
        else if (partsets.empty())
        {
            fail (sourceName, line.number, "\"" + line.keyword + "\" before the first partset");
        }
        else if (line.keyword == "=")
        {
            assign (line, partsets.back().values, assigned, lookUp, sourceName);
        }
        else
        {
            fail (sourceName, line.number, "unknown keyword \"" + line.keyword + "\"");
        }
    }
    if (partsets.empty())
        fail (sourceName, 1, "no partsets");

    // Partsets keep the order of their source; only their names must be unique.
    std::sort (names.begin(), names.end(),
               [] (const auto& a, const auto& b) { return lowerCase (a.first) < lowerCase (b.first); });
    // After the case-insensitive sort, names equal ignoring case are adjacent, so one pass finds
    // every duplicate.
    for (size_t i = 1; i < names.size(); ++i)
        if (lowerCase (names[i - 1].first) == lowerCase (names[i].first))
            fail (sourceName, names[i].second, "the name \"" + names[i].first + "\" is used twice");
    for (size_t i = 0; i < partsets.size(); ++i)
        for (size_t j = i + 1; j < partsets.size(); ++j)
            if (partsets[i].values == partsets[j].values)
                fail (sourceName, 1,
                      "\"" + partsets[j].name + "\" has the same values as \"" + partsets[i].name + "\"");
    return partsets;
}
} // namespace factory
