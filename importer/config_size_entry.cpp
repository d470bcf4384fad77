#include "importer/config_size_entry.h"

#include <string>

#include "importer/banner.h"
#include "importer/config_text.h"
#include "importer/fatal_error.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"


namespace pelk {

namespace {

// Clears the screen and draws the entry's text; the cursor waits at the
// first digit's column. The digits typed are forgotten.
void StartSizeEntry(platform::ScreenConsole& console, SizeEntryState& sizeEntry) {
    console.ClearScreen();
    DrawBanner(console);
    console.SetCursor(2, 11);
    console.WriteLine("Please Enter the size of the ADF File in bytes, 901120 bytes");
    console.WriteLine(" is the normal size for an 80 Cylinder 880K Amiga disk.");
    console.WriteLine();
    console.WriteText(" Size in byte(s): ");
    console.SetCursor(kFirstSizeColumn, kSizeRow);
    sizeEntry.digits.clear();
}

bool IsDigit(int key) { return key >= '0' && key <= '9'; }

// Keeps the digit and shows it at the cursor, in the next digit's column.
void TakeDigit(platform::ScreenConsole& console, SizeEntryState& sizeEntry, int key) {
    const char digit = static_cast<char>(key);
    sizeEntry.digits += digit;
    console.WriteText(std::string(1, digit));
}

// The number the digits make, read as the configuration file's numbers are
// read. The first digit is 1 to 9 and there are at most nine, so it lies
// between 1 and 999,999,999.
void FinishSizeEntry(platform::ScreenConsole& console, PelkState& state) {
    console.SetCursor(1, 25);
    const auto size = ParseNumberText(state.sizeEntry.digits);
    if (!size) FatalStop(console, kErrorNotANumber);
    state.settings.imageSize = *size;
    state.sizeEntry.digits.clear();
    state.actionStatus = ActionStatus::OK;
}

}  // namespace

void EraseLastDigit(platform::ScreenConsole& console, SizeEntryState& sizeEntry) {
    if (sizeEntry.digits.empty()) return;
    sizeEntry.digits.pop_back();
    const int column = kFirstSizeColumn + static_cast<int>(sizeEntry.digits.size());
    console.SetCursor(column, kSizeRow);
    console.WriteText(" ");
    console.SetCursor(column, kSizeRow);
}

void SizeEntry(platform::ScreenConsole& console, PelkState& state) {
    SizeEntryState& sizeEntry = state.sizeEntry;
    for (;;) {
        StartSizeEntry(console, sizeEntry);
        const int first = console.ReadKey();
        if (first == platform::kKeyEnter) {
            state.settings.imageSize = kNormalAdfSize;
            state.actionStatus = ActionStatus::OK;
            return;
        }
        // 0, a letter or any other key as the first key starts again.
        if (!IsDigit(first) || first == '0') continue;
        TakeDigit(console, sizeEntry, first);
        for (;;) {
            const int key = console.ReadKey();
            if (IsDigit(key)) {
                if (static_cast<int>(sizeEntry.digits.size()) < kSizeDigitsAtMost) TakeDigit(console, sizeEntry, key);
            } else if (key == platform::kKeyBackspace) {
                EraseLastDigit(console, sizeEntry);
                if (sizeEntry.digits.empty()) break;  // start again with a clean screen
            } else if (key == platform::kKeyEnter) {
                FinishSizeEntry(console, state);
                return;
            }
            // Any other key is ignored; nothing is redrawn.
        }
    }
}

}  // namespace pelk
