#pragma once

#include "resources/factory/FactoryParameters.h"

#include <string>
#include <vector>

/**
    Reading the readable sources of the factory content (bank.txt and the partset lists).

    A bank source is a sequence of programs. Lines starting with "#" and blank lines are ignored.

        author Varnik                 the author of the programs that follow
        default First Light at 41     the program expected at that position of the sorted bank
        program First Light           starts a program; the name follows
        tags Echo, Filter             its categories
        notes One short sentence.     its notes
        Feedback1 = 35 %              a parameter by id, in its display units or texts
        Pan* = L 40 | R 40 | C        voices 1, 2, 3, ... in turn ("*" stands for the voice number)
        Feedback* = 20 %              one value after "*": all five voices

    Parameters not named keep their defaults. A partset source is the same with "partset NAME"
    instead of "program" and the partset kind's attribute names instead of parameter ids.
*/
namespace factory
{
struct Program
{
    std::string name;
    std::string author;
    /** Comma-separated, without blanks, as the preset stores them. */
    std::string tags;
    std::string notes;
    /** Normalised, in parameter index order. */
    std::vector<float> values;
    int line = 0;
};

struct Bank
{
    /** Sorted by name. */
    std::vector<Program> programs;
    std::string defaultName;
    /** Counted from 1. */
    int defaultPosition = 0;
};

struct Partset
{
    std::string name;
    /** Normalised, in the kind's element order. */
    std::vector<float> values;
};

/**
    Reads and checks a bank source: every program named, tagged with default categories, with
    notes and an author, at least one voice on, names unique ignoring case and sorting the same way
    with and without case, no two programs with the same values, and the default program where the
    source says it is. Throws std::runtime_error with "source:line: problem".
*/
Bank readBank (const std::string& text, const std::string& sourceName);

/** Reads a partset list source of the kind; the same rules for names apply. */
std::vector<Partset> readPartsets (const PartsetKind& kind, const std::string& text, const std::string& sourceName);

/** a before b by name: byte order, which the checks make agree with the order ignoring case. */
bool nameLess (const std::string& a, const std::string& b);
} // namespace factory
