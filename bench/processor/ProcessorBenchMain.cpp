#include "bench/support/GuiBenchMain.h"

// The whole processor needs JUCE's message manager (its timers and broadcasters); this thread is
// the message thread. A home of the run's own keeps the processor's settings and log away from
// the user's, and makes every run load the same default program.
int main (int argc, char** argv) { return runGuiBenchmarks (argc, argv, "pellin-processor-bench"); }
