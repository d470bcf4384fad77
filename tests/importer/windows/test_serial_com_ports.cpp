// pelk's COM ports on Windows: which port COM1 and COM2 stand for, and how a
// port that cannot be used is explained to a Windows user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "importer/com_ports.h"
#include "importer/pelk_state.h"
#include "importer/transfer.h"
#include "platform/serial_port.h"

namespace {

using platform::ComError;
using platform::ComFailure;

// Sets PELK_COM1 and PELK_COM2 for one test ("" removes one) and puts them
// back at its end.
class PortVariables {
public:
    PortVariables(const std::string& com1, const std::string& com2) {
        Keep("PELK_COM1", com1);
        Keep("PELK_COM2", com2);
    }
    ~PortVariables() {
        for (const auto& [name, value] : kept_) ::_putenv_s(name.c_str(), value.c_str());
    }

private:
    void Keep(const char* name, const std::string& value) {
        const char* before = std::getenv(name);
        kept_.push_back({name, before != nullptr ? before : ""});
        ::_putenv_s(name, value.c_str());
    }
    std::vector<std::pair<std::string, std::string>> kept_;
};

TEST(WindowsComPorts, ThePortsAreCom1AndCom2UnlessTheEnvironmentNamesOthers) {
    struct Case {
        std::string com1, com2;
        std::string path1, path2;
    };
    const std::vector<Case> cases = {
        {"", "", "\\\\.\\COM1", "\\\\.\\COM2"},
        {"COM7", "", "COM7", "\\\\.\\COM2"},
        {"", "\\\\.\\COM12", "\\\\.\\COM1", "\\\\.\\COM12"},
        {"COM3", "COM4", "COM3", "COM4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.com1 + " / " + c.com2);
        const PortVariables variables(c.com1, c.com2);
        pelk::ComPorts ports;
        EXPECT_EQ(ports.DevicePath(1), c.path1);
        EXPECT_EQ(ports.DevicePath(2), c.path2);
        ASSERT_NE(ports.Line(1), nullptr);
        EXPECT_EQ(ports.Line(1)->DevicePath(), c.path1);
    }
}

TEST(WindowsComPorts, APortThatIsNotThereIsExplainedWithTheVariableToSet) {
    pelk::ComPorts ports("COM251", "\\\\.\\COM252");
    EXPECT_FALSE(ports.Present(1));
    EXPECT_FALSE(ports.Present(2));
    for (const int port : {1, 2}) {
        pelk::Settings settings;
        settings.comPort = static_cast<std::int16_t>(port);
        settings.baudRate = 115200;
        ComError error;
        EXPECT_EQ(pelk::SetLineSpeed(ports, settings, error), nullptr);
        EXPECT_EQ(error.failure, ComFailure::NoDevice);
        const std::string variable = port == 1 ? "PELK_COM1" : "PELK_COM2";
        EXPECT_EQ(pelk::DescribeComError(error), "COM" + std::to_string(port) + " (" + ports.DevicePath(port) +
                                                     ") cannot be used:\nthere is no such device.\nSet " + variable +
                                                     " to the port to use (for example COM7).");
    }
}

TEST(WindowsComPorts, ReasonsNameWhatAWindowsUserCanDo) {
    struct Case {
        ComFailure failure;
        int hostError;
        std::string last;  // the explanation's last line
    };
    const std::vector<Case> cases = {
        {ComFailure::Busy, 16, "Another terminal program may hold it."},
        {ComFailure::NotSerial, 25, "Set PELK_COM2 to the port to use (for example COM7)."},
        {ComFailure::OwnTerminal, 0, "Set PELK_COM2 to the port to use (for example COM7)."},
        {ComFailure::NoDevice, 6, "Set PELK_COM2 to the port to use (for example COM7)."},
    };
    for (const Case& c : cases) {
        ComError error;
        error.failure = c.failure;
        error.hostError = c.hostError;
        error.port = 2;
        error.device = "COM5";
        const std::string text = pelk::DescribeComError(error);
        SCOPED_TRACE(text);
        EXPECT_EQ(text.rfind("COM2 (COM5) cannot be used:\n", 0), 0u);
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.last);
        EXPECT_EQ(text.find("ModemManager"), std::string::npos);
        EXPECT_EQ(text.find("/dev/"), std::string::npos);
    }
}

}  // namespace
