#include "importer/config_size_entry.h"

#include <string>

#include "importer/banner.h"
#include "importer/config_text.h"
#include "importer/fatal_error.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

using platform::SetCursor;
using platform::WriteLine;
using platform::WriteText;

namespace pelk {

namespace {

// Clears the screen and draws the entry's text; the cursor waits at the
// first digit's column. The digits typed are forgotten.
void StartSizeEntry(SizeEntryState& sizeEntry) {
    platform::ClearScreen();
    DrawBanner();
    SetCursor(2, 11);
    WriteLine("Please Enter the size of the ADF File in bytes, 901120 bytes");
    WriteLine(" is the normal size for an 80 Cylinder 880K Amiga disk.");
    WriteLine();
    WriteText(" Size in byte(s): ");
    SetCursor(kFirstSizeColumn, kSizeRow);
    sizeEntry.digits.clear();
}

bool IsDigit(int key) { return key >= '0' && key <= '9'; }

// Keeps the digit and shows it at the cursor, in the next digit's column.
void TakeDigit(SizeEntryState& sizeEntry, int key) {
    const char digit = static_cast<char>(key);
    sizeEntry.digits += digit;
    WriteText(std::string(1, digit));
}

// The number the digits make, read as the configuration file's numbers are
// read. The first digit is 1 to 9 and there are at most nine, so it lies
// between 1 and 999,999,999.
void FinishSizeEntry(PelkState& state) {
    SetCursor(1, 25);
    const auto size = ParseNumberText(state.sizeEntry.digits);
    if (!size) FatalStop(kErrorNotANumber);
    state.settings.imageSize = *size;
    state.sizeEntry.digits.clear();
    state.actionStatus = ActionStatus::OK;
}

}  // namespace

void EraseLastDigit(SizeEntryState& sizeEntry) {
    if (sizeEntry.digits.empty()) return;
    sizeEntry.digits.pop_back();
    const int column = kFirstSizeColumn + static_cast<int>(sizeEntry.digits.size());
    SetCursor(column, kSizeRow);
    WriteText(" ");
    SetCursor(column, kSizeRow);
}

void SizeEntry(PelkState& state) {
    SizeEntryState& sizeEntry = state.sizeEntry;
    for (;;) {
        StartSizeEntry(sizeEntry);
        const int first = platform::ReadKey();
        if (first == platform::kKeyEnter) {
            state.settings.imageSize = kNormalAdfSize;
            state.actionStatus = ActionStatus::OK;
            return;
        }
        // 0, a letter or any other key as the first key starts again.
        if (!IsDigit(first) || first == '0') continue;
        TakeDigit(sizeEntry, first);
        for (;;) {
            const int key = platform::ReadKey();
            if (IsDigit(key)) {
                if (static_cast<int>(sizeEntry.digits.size()) < kSizeDigitsAtMost) TakeDigit(sizeEntry, key);
            } else if (key == platform::kKeyBackspace) {
                EraseLastDigit(sizeEntry);
                if (sizeEntry.digits.empty()) break;  // start again with a clean screen
            } else if (key == platform::kKeyEnter) {
                FinishSizeEntry(state);
                return;
            }
            // Any other key is ignored; nothing is redrawn.
        }
    }
}

}  // namespace pelk
