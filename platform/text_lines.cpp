/*
 * Reads DOS lines from the text by moving position_ past each line and its end, and stops for good
 * after a line over the limit.
 */
#include "platform/text_lines.h"

namespace platform {

bool TextLines::AtTextEnd() const {
    return lineTooLong_ || position_ >= text_.size() || text_[position_] == kTextEndByte;
}

std::string_view TextLines::ReadLine(std::size_t maxLength) {
    if (lineTooLong_) return {};
    const std::size_t start = position_;
    std::size_t length = 0;
    while (start + length < text_.size() && !EndsLineCharacters(text_[start + length])) ++length;
    if (length > maxLength) {
        position_ = start + maxLength;
        lineTooLong_ = true;
        return text_.substr(start, maxLength);
    }
    position_ = start + length;
    if (position_ < text_.size() && text_[position_] != kTextEndByte) {
        // The line end; a Ctrl-Z stays in place, so that AtTextEnd sees it.
        const char end = text_[position_++];
        // CR LF is taken as one line end; LF CR is two ends, giving an empty line.
        if (end == '\r' && position_ < text_.size() && text_[position_] == '\n') ++position_;
    }
    return text_.substr(start, length);
}

}  // namespace platform
