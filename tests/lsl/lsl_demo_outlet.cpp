// A small outlet for trying the layer with other LSL programs by hand (in a
// private network namespace: tools/lsl or unshare -n). It reads the LSL
// configuration as every LSL program does ($LSLAPICFG, lsl_api.cfg, ...).
//
//   lsl_demo_outlet NAME double64|string [SECONDS] [RATE]
//
// double64: two channels labelled X and Y (a circle, one turn a second);
// string: one channel "Marker" ("tick 0", "tick 1", ...). RATE samples a
// second (10) for SECONDS (30), each stamped on the LSL clock.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/lsl/clock.h"
#include "platform/lsl/outlet.h"

int main(int argc, char** argv) {
    if (argc < 3 || (std::string(argv[2]) != "double64" && std::string(argv[2]) != "string")) {
        std::fprintf(stderr, "usage: %s NAME double64|string [SECONDS] [RATE]\n", argv[0]);
        return 2;
    }
    const bool numbers = std::string(argv[2]) == "double64";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 30;
    const double rate = argc > 4 ? std::atof(argv[4]) : 10;
    if (!(rate > 0) || !(seconds >= 0)) {
        std::fprintf(stderr, "SECONDS and RATE are positive numbers\n");
        return 2;
    }

    lsl::StreamDescription d;
    d.name = argv[1];
    d.type = numbers ? "Position" : "Markers";
    d.channelCount = numbers ? 2 : 1;
    d.format = numbers ? lsl::ChannelFormat::Double64 : lsl::ChannelFormat::String;
    d.nominalSrate = rate;
    d.sourceId = std::string("lsl-demo-") + argv[1];
    auto& channels = d.desc.AppendChild("channels");
    for (const char* label : numbers ? std::vector<const char*>{"X", "Y"} : std::vector<const char*>{"Marker"}) {
        auto& channel = channels.AppendChild("channel");
        channel.AppendChildValue("label", label);
        if (numbers) channel.AppendChildValue("unit", "grid");
    }
    d.desc.AppendChild("acquisition").AppendChildValue("software", "lsl_demo_outlet");

    std::string error;
    auto outlet = lsl::Outlet::Create(std::move(d), error);
    if (!outlet) {
        std::fprintf(stderr, "no outlet: %s\n", error.c_str());
        return 1;
    }
    std::printf("outlet %s uid %s data port %u service port %u\n", argv[1], outlet->Endpoint().uid.c_str(),
                outlet->Endpoint().dataPort, outlet->Endpoint().servicePort);
    std::fflush(stdout);

    const double start = lsl::LocalClock();
    const long count = std::lround(seconds * rate);
    for (long i = 0; i < count; ++i) {
        const double due = start + i / rate;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, due - lsl::LocalClock())));
        if (numbers) {
            const double turn = 2 * M_PI * i / rate;
            outlet->PushSample(std::vector<double>{std::cos(turn), std::sin(turn)}, due);
        } else {
            outlet->PushSample(std::vector<std::string>{"tick " + std::to_string(i)}, due);
        }
    }
    std::printf("pushed %ld samples, %llu dropped\n", count, static_cast<unsigned long long>(outlet->Dropped()));
    return 0;
}
