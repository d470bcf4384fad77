// amigasend: the simulated Amiga sender (see sender.h).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/amigasend/sender.h"

namespace {

void OnStopSignal(int) { amigasend::RequestStop(); }

}  // namespace

int main(int argc, char** argv) {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args(argv + 1, argv + argc);
    amigasend::Options options;
    std::string error;
    if (!amigasend::ParseOptions(args, options, error)) {
        if (error == "help") {
            std::cout << amigasend::UsageText();
            return 0;
        }
        std::cerr << "amigasend: " << error << "\n" << amigasend::UsageText();
        return 2;
    }
    return amigasend::RunSender(options, std::cout, std::cerr);
}
