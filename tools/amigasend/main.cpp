// amigasend: the simulated Amiga sender (see sender.h).
#include <csignal>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/amigasend/sender.h"
#include "koa_build_info.h"

namespace {

void OnStopSignal(int) { amigasend::RequestStop(); }

constexpr std::string_view kStandardOptionsText =
    "  -h, --help        show this help and exit\n"
    "  --version         show the version and exit\n"
    "A tool for testing: it checks a receiver or a cable set-up without an Amiga.\n"
    "See amigasend(1).\n";

}  // namespace

int main(int argc, char** argv) {
    const auto helpText = [] { return amigasend::UsageText() + std::string(kStandardOptionsText); };
    if (const int code = koa::AnswerStandardOption(argc, argv, "amigasend", helpText); code >= 0) return code;
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGHUP, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Streams over the C library's standard output and error, made here:
    // <iostream>'s own streams would be set up at every start, --version
    // included, at the cost of a shared library more.
    __gnu_cxx::stdio_filebuf<char> outBuffer(stdout, std::ios::out), errBuffer(stderr, std::ios::out);
    std::ostream out(&outBuffer), err(&errBuffer);
    err.setf(std::ios::unitbuf);

    const std::vector<std::string> args(argv + 1, argv + argc);
    amigasend::Options options;
    std::string error;
    if (!amigasend::ParseOptions(args, options, error)) {
        if (error == "help") {
            out << amigasend::UsageText() << kStandardOptionsText << std::flush;
            return 0;
        }
        err << "amigasend: " << error << "\n" << amigasend::UsageText();
        return 2;
    }
    return amigasend::RunSender(options, out, err);
}
