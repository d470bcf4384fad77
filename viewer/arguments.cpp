/*
 * Turns the raw command tail into the start-up state in a fixed order. First the text is prepared:
 * leading blanks skipped, cut at the first carriage return or NUL, and upper-cased. Next a pause
 * switch is found, and it is cut off together with everything after it. Then a trailing '.' or '#'
 * picks the listing mode and is dropped. Whatever remains, with a backslash added, is the volume
 * path. IsHelpRequest expects text that has already been prepared.
 */
#include "viewer/arguments.h"

#include "platform/ascii_case.h"

namespace zol {

std::string PrepareArgumentText(std::string_view commandTail) {
    const auto start = commandTail.find_first_not_of(' ');
    if (start == std::string_view::npos) return {};
    std::string_view text = commandTail.substr(start);
    // The two-character view is needed because a plain "\r\0" literal would end at its NUL and the
    // search would find only '\r'.
    const auto end = text.find_first_of(std::string_view("\r\0", 2));
    if (end != std::string_view::npos) text = text.substr(0, end);
    // Upper-casing here lets "/p" match as the switch and makes the suffix and help checks ignore
    // letter case.
    return platform::UpperCaseAscii(text);
}

bool IsHelpRequest(std::string_view argumentText) { return argumentText == "/?"; }

std::size_t FindPauseSwitch(std::string_view argumentText) {
    // On this host "/" also separates folders: a "/P" that goes on with more
    // of a name ("/HOME/ME/PICTURES") is part of a path. The switch is a "/P"
    // at the end of the text or before a blank.
    for (auto at = argumentText.find("/P"); at != std::string_view::npos; at = argumentText.find("/P", at + 1)) {
        // For "/PICTURES" the character after "/P" is 'I', so the search goes on.
        if (at + 2 == argumentText.size() || argumentText[at + 2] == ' ') return at;
    }
    return std::string_view::npos;
}

StartupState ParseArguments(std::string_view commandTail) {
    StartupState state;
    state.argumentText = PrepareArgumentText(commandTail);

    const auto pauseAt = FindPauseSwitch(state.argumentText);
    if (pauseAt != std::string_view::npos) {
        state.pauseEnabled = true;
        // Example: "C:\KOA /P" finds the switch at 7 and leaves "C:\KOA" once the blank is
        // trimmed; any text after the switch is lost.
        state.argumentText = std::string(TrimBlanks(std::string_view(state.argumentText).substr(0, pauseAt)));
    }

    std::size_t stripCount = 0;
    if (!state.argumentText.empty()) {
        const char last = state.argumentText.back();
        if (last == '.') {
            state.listingMode = ListingMode::ShowAll;
            stripCount = 1;
        } else if (last == '#') {
            state.listingMode = ListingMode::ExistingOnly;
            stripCount = 1;
        }
    }

    state.volumePath = state.argumentText.substr(0, state.argumentText.size() - stripCount);
    // The backslash lets the index name be appended directly; empty means the current folder.
    if (!state.volumePath.empty()) state.volumePath += '\\';
    return state;
}

void ShowHelp(platform::LineConsole& console) {
    static constexpr const char* kHelpLines[] = {
        "Directory Viewer for KOA-Virtual-Volumes.                  ZOL 0.81b",
        "                                                           (C)the ZOL developers",
        "ZOL [drive:][path][.][#] [/P]",
        "",
        "Example: ZOL c:\\koa\\temp",
        "",
        "List existing files/dirs from #KOA.VFS in c:\\koa\\temp",
        "equal to DIR plus the Amiga names.",
        "",
        "A '#' behind the path (like a suffix) forces ZOL to use the",
        "internal list routine. Converts german vowel-mutations, if exists.",
        "Example: ZOL c:\\koa\\temp#",
        "",
        "A '.' behind the path are equal to '#', but forces ZOL to show ALL",
        "entries.",
        "Example: ZOL c:\\koa\\temp.",
        "",
        "/P is equal to the DIR switch /P",
    };
    for (const char* line : kHelpLines) {
        console.Write(line);
        console.EndLine();
    }
}

}  // namespace zol
