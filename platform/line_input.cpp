#include "platform/line_input.h"

#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace platform {

namespace {

// Back, space, back: the last echoed character is erased. Echo that wrapped
// onto the next row is followed back to column 80 of the row above.
void EraseEchoedCharacter() {
    int column = CursorColumn();
    int row = CursorRow();
    if (column > 1) --column;
    else if (row > 1) { column = kScreenColumns; --row; }
    SetCursor(column, row);
    WriteText(" ");
    SetCursor(column, row);
}

}  // namespace

std::string ReadLine(std::size_t limit) {
    std::string line;
    for (;;) {
        const int code = ReadKey();
        if (code == 0) {
            ReadKey();  // the scan code of a two-code key: ignored
        } else if (code == kKeyEnter) {
            EndLine();
            return line;
        } else if (code == kKeyBackspace) {
            if (!line.empty()) {
                line.pop_back();
                EraseEchoedCharacter();
            }
        } else if (code == kKeyEsc) {
            while (!line.empty()) {
                line.pop_back();
                EraseEchoedCharacter();
            }
        } else if (code >= 32) {
            if (line.size() < limit) {
                const char c = static_cast<char>(code);
                line.push_back(c);
                WriteText(std::string_view(&c, 1));
            }
        }
    }
}

}  // namespace platform
