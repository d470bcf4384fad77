#include "platform/line_input.h"

namespace platform {

namespace {

// Back, space, back: the last echoed character is erased. Echo that wrapped
// onto the next row is followed back to column 80 of the row above.
void EraseEchoedCharacter(ScreenConsole& console) {
    int column = console.CursorColumn();
    int row = console.CursorRow();
    if (column > 1) --column;
    else if (row > 1) { column = kScreenColumns; --row; }
    console.SetCursor(column, row);
    console.WriteText(" ");
    console.SetCursor(column, row);
}

}  // namespace

std::string ReadLine(ScreenConsole& console, std::size_t limit) {
    std::string line;
    for (;;) {
        const int code = console.ReadKey();
        if (code == 0) {
            console.ReadKey();  // the scan code of a two-code key: ignored
        } else if (code == kKeyEnter) {
            console.EndLine();
            return line;
        } else if (code == kKeyBackspace) {
            if (!line.empty()) {
                line.pop_back();
                EraseEchoedCharacter(console);
            }
        } else if (code == kKeyEsc) {
            while (!line.empty()) {
                line.pop_back();
                EraseEchoedCharacter(console);
            }
        } else if (code >= 32) {
            if (line.size() < limit) {
                const char c = static_cast<char>(code);
                line.push_back(c);
                console.WriteText(std::string_view(&c, 1));
            }
        }
    }
}

}  // namespace platform
