// The tests' inlet as a program, for end-to-end scripts: finds one stream,
// takes its feed and prints every sample as a JSON line
// [timestamp, value, ...] until the stream ends. Refuses to run where the
// loopback is not the only network interface.
//
//   lsl_test_reader QUERY double64|string CHANNELS READY_FILE
//
// READY_FILE is made once the feed runs (its test patterns read), so a
// script knows that nothing pushed from then on is missed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsl/test_inlet.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s QUERY double64|string CHANNELS READY_FILE\n", argv[0]);
        return 2;
    }
    std::string why;
    if (!lsltest::PrivateNetwork(why)) {
        std::fprintf(stderr, "not in a private network namespace: %s\n", why.c_str());
        return 77;
    }
    const bool numbers = std::string(argv[2]) == "double64";
    const int channels = std::atoi(argv[3]);
    const std::vector<std::string> answers = lsltest::ResolveOneOnLoopback(argv[1]);
    if (answers.empty()) {
        std::fprintf(stderr, "no stream answers %s\n", argv[1]);
        return 1;
    }
    const int port = std::atoi(lsltest::Field(answers[0], "v4data_port").c_str());
    lsltest::Feed feed(static_cast<std::uint16_t>(port), lsltest::Field(answers[0], "uid"),
                       numbers ? lsltest::Feed::Format::Double64 : lsltest::Feed::Format::String, channels,
                       1000000);
    lsltest::Sample s;
    for (int i = 0; i < 2; ++i)
        if (!feed.Next(s)) {
            std::fprintf(stderr, "no test pattern: %s\n", feed.Status().c_str());
            return 1;
        }
    std::ofstream(argv[4]) << answers[0];
    // Until the stream ends, or 5 s pass without a sample (Next's limit):
    // a script keeps its streams busier than that.
    while (feed.Next(s)) {
        nlohmann::json line = nlohmann::json::array({s.timestamp});
        for (double v : s.numbers) line.push_back(v);
        for (const std::string& t : s.texts) line.push_back(t);
        std::printf("%s\n", line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        std::fflush(stdout);
    }
    return 0;
}
