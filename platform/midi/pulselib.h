#pragma once
// The PulseAudio client library, found at run time like FluidSynth (fluidsynthlib.h): the
// functions the mapper's audio output uses are defined here as forwarders to the library that
// loadPulseAudio() opens. (PipeWire desktops serve the same protocol.)
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <atomic>

namespace platform {

// Opens the PulseAudio client library and finds its functions, once; false when it is not
// installed (then the output falls back to another audio system).
bool loadPulseAudio();

// A test's hold on the calls that make, connect and release what an output holds: while one is
// installed, the main loops, contexts and streams made and released through them are counted,
// and the call it names fails as the library's own would (after `passing` calls of that kind
// have worked).
struct PulseFaults {
    enum Call { Nothing, MainloopNew, MainloopStart, ContextNew, ContextConnect, StreamNew, StreamConnect };
    Call failing = Nothing;
    int passing = 0;
    std::atomic<int> made{0};
    std::atomic<int> released{0};
};
// nullptr: the library as it is.
void setPulseFaults(PulseFaults* faults);

} // namespace platform
