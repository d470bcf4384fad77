// Taking apart the command text that the interpreter is given after /C.
#include "tools/koacmd/command_line.h"

#include "platform/ascii_case.h"

namespace koacmd {

namespace {

// Only space and tab separate words; any other control character stays inside its word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }


class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Precondition: AtEnd() is false; the index is not checked here.
    char Peek() const { return text_[pos_]; }
    void Skip() { ++pos_; }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) ++pos_;
    }

    // A word up to the next blank, ">", "<" or "|" outside double quotes.
    // `quoted`: some of it stood in double quotes.
    std::string ReadWord(bool& quotedPart) {
        std::string word;
        bool quoted = false;
        quotedPart = false;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '"') {
                // Each quote flips the state and is dropped, so a"b c"d gives the word "ab cd"
                // with quotedPart set; an unclosed quote keeps all the remaining text in this
                // word.
                quoted = !quoted;
                quotedPart = true;
                ++pos_;
                continue;
            }
            if (!quoted && (IsBlank(c) || c == '>' || c == '<' || c == '|')) break;
            word += c;
            ++pos_;
        }
        return word;
    }

    // Quotes have no meaning here and "/" also ends the word, so "dir/w" gives the name "dir" and
    // leaves "/w" to be read later as a switch.
    std::string ReadCommandWord() {
        std::string word;
        while (!AtEnd()) {
            const char c = Peek();
            if (IsBlank(c) || c == '/' || c == '>' || c == '<' || c == '|') break;
            word += c;
            ++pos_;
        }
        return word;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

bool IsSwitchWord(std::string_view word) {
    // Examples: "/w", "/-p" and "/a:h" are switches; "/tmp" fails because rest[1] is not ':', and
    // "/", "/-" and "/1" fail earlier.
    if (word.size() < 2 || word[0] != '/') return false;
    std::string_view rest = word.substr(1);
    if (rest[0] == '-') rest.remove_prefix(1);
    if (rest.empty() || !platform::IsAsciiLetter(rest[0])) return false;
    return rest.size() == 1 || rest[1] == ':';
}

ParsedCommand ParseCommand(std::string_view text) {
    ParsedCommand result;
    Scanner scanner(text);
    scanner.SkipBlanks();
    if (scanner.AtEnd()) return result;
    result.name = scanner.ReadCommandWord();
    // Only DIR goes on to its words; any other command returns here with its name, and the rest of
    // the text is never scanned.
    result.kind = platform::SameIgnoringCase(result.name, "dir") ? CommandKind::Dir : CommandKind::Unknown;
    if (result.kind == CommandKind::Unknown) return result;

    for (;;) {
        scanner.SkipBlanks();
        if (scanner.AtEnd()) break;
        const char c = scanner.Peek();
        // Reached only for a '<' or '|' outside quotes, because ReadWord keeps quoted ones inside
        // the word.
        if (c == '<' || c == '|') {
            result.kind = CommandKind::Unknown;
            return result;
        }
        if (c == '>') {
            scanner.Skip();
            // A later redirection overwrites both the target and append, so the last one counts;
            // with nothing after '>' the target stays empty.
            result.redirected = true;
            result.append = false;
            if (!scanner.AtEnd() && scanner.Peek() == '>') {
                scanner.Skip();
                result.append = true;
            }
            scanner.SkipBlanks();
            bool quoted = false;
            result.redirectTarget = scanner.ReadWord(quoted);
            continue;
        }
        bool quoted = false;
        std::string word = scanner.ReadWord(quoted);
        // A word in quotes is one literal path, whatever it holds.
        if (!quoted && IsSwitchWord(word))
            result.switches.push_back(std::move(word));
        else
            result.parameters.push_back(std::move(word));
    }
    return result;
}

}  // namespace koacmd
