#include "bench/support/GuiBenchMain.h"

// The whole processor needs JUCE's message manager (its timers and broadcasters); this thread is
// the message thread.
int main (int argc, char** argv) { return runGuiBenchmarks (argc, argv); }
