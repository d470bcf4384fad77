// Taking apart the command text that the interpreter is given after /C.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace koacmd {

enum class CommandKind {
    Empty,     // blanks only: nothing to do
    Dir,       // DIR, in any letter case
    Unknown,   // any other command, or a pipe or input redirection
};

struct ParsedCommand {
    CommandKind kind = CommandKind::Empty;
    std::string name;                    // the command word as written
    bool redirected = false;             // a ">" or ">>" was given
    bool append = false;                 // ">>": append instead of truncating
    std::string redirectTarget;          // the file named after the last ">"
    std::vector<std::string> switches;   // "/X", "/-X" or "/X:..." words, as written
    std::vector<std::string> parameters; // every other word, as written
};

// Splits the command text into the command word, output redirections and
// words. Blanks and tabs separate words; ">" (or ">>") and its file name may be
// glued to the words around them or stand apart; what stands in double quotes
// is literal text of its word (blanks, tabs, ">", "<", "|" included; the
// quotes are dropped), and a word with quotes in it is always a path, never
// a switch; a quote left open runs to the end. The command word ends at a
// blank, "/", ">", "<" or "|". A word is a switch when it is "/" and one
// letter, "/-" and one letter, or "/" a letter ":" and more; every other word
// (including host paths such as "/tmp/x") is a parameter. Several
// redirections: the last one counts. "<" and "|" are not understood: the
// command is then Unknown.
ParsedCommand ParseCommand(std::string_view text);

// True for a switch word as described above.
bool IsSwitchWord(std::string_view word);

}  // namespace koacmd
