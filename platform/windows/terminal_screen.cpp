// Placeholder: drawing on a Windows console is still to be written.
#include "platform/terminal_renderer.h"

namespace platform {

struct TerminalScreen::Terminal {
    explicit Terminal(const ScreenModel& shown) : model(shown) {}
    const ScreenModel& model;
    TerminalKeys keys{kStandardInput};
};

TerminalScreen::TerminalScreen(const ScreenModel& screen) : terminal_(std::make_shared<Terminal>(screen)) {}
TerminalScreen::~TerminalScreen() = default;
bool TerminalScreen::Start() { return false; }
KeySource& TerminalScreen::Keys() { return terminal_->keys; }
void TerminalScreen::ScreenChanged() {}
void TerminalScreen::Present() {}
void TerminalScreen::BeforeKeyWait() {}

}  // namespace platform
