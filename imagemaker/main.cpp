// Grenlo, the blank image maker: "grenlo hf <size>" makes "hardfile",
// "grenlo df" makes "diskfile", anything else shows the usage text.
#include <csignal>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "imagemaker/grenlo.h"

int main(int argc, char** argv) {
    // A file-size limit must show as a failed write (exit code 255), not
    // end the program with a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return imagemaker::RunGrenlo(arguments, STDOUT_FILENO, STDERR_FILENO);
}
