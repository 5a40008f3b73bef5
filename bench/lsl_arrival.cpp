// How late the tool's trajectory samples reach an inlet on the same
// machine: the arrival time on the LSL clock (CLOCK_MONOTONIC) less the
// sample's stamp, which is its line's deadline. Uses the tests' inlet
// (tests/lsl/test_inlet.h) and runs only where the loopback is the only
// network interface (bench/lsl_bench.sh makes such a namespace).
//
//   lsl_arrival NAME READY_FILE
//
// Prints "samples N median_ms P p99_ms P max_ms P" once the stream ends (the
// tool quits) or 5 s pass without a sample.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lsl/test_inlet.h"

namespace {

double Monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s NAME READY_FILE\n", argv[0]);
        return 2;
    }
    std::string why;
    if (!lsltest::PrivateNetwork(why)) {
        std::fprintf(stderr, "not in a private network namespace: %s\n", why.c_str());
        return 1;
    }
    const std::vector<std::string> answers = lsltest::ResolveOneOnLoopback(std::string("name='") + argv[1] + "'");
    if (answers.empty()) {
        std::fprintf(stderr, "no stream named %s\n", argv[1]);
        return 1;
    }
    const int port = std::stoi(lsltest::Field(answers[0], "v4data_port"));
    const int channels = std::stoi(lsltest::Field(answers[0], "channel_count"));
    lsltest::Feed feed(static_cast<std::uint16_t>(port), lsltest::Field(answers[0], "uid"),
                       lsltest::Feed::Format::Double64, channels);
    lsltest::Sample s;
    for (int i = 0; i < 2; ++i)
        if (!feed.Next(s)) return 1;  // the test patterns
    std::ofstream(argv[2]) << "ready\n";
    std::vector<double> delays;
    delays.reserve(1 << 20);
    while (feed.Next(s)) delays.push_back((Monotonic() - s.timestamp) * 1000.0);
    if (delays.empty()) {
        std::printf("samples 0\n");
        return 0;
    }
    std::sort(delays.begin(), delays.end());
    auto rank = [&](double q) { return delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))]; };
    std::printf("samples %zu median_ms %.3f p99_ms %.3f max_ms %.3f\n", delays.size(), rank(0.5), rank(0.99),
                delays.back());
    return 0;
}
