/*
 * Starts the program: main installs a factory that builds AppClass, then hands control to JUCE's
 * application runner.
 */
#include "standalone/AppClass.h"

namespace
{
juce::JUCEApplicationBase* createApplication() { return new AppClass(); }
} // namespace

int main (int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
