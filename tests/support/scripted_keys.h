// Key codes given in advance, for tests: a KeySource that hands out a
// script and throws KeysExhausted when the program reads more keys than the
// script holds.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/keyboard.h"

namespace testsupport {

// Thrown when the program reads more keys than the script holds.
struct KeysExhausted {};

class ScriptedKeys : public platform::KeySource {
public:
    ScriptedKeys() = default;
    ScriptedKeys(std::initializer_list<int> codes) { Add(codes); }

    // Appends codes; AddText appends each byte of the text as its code.
    void Add(std::initializer_list<int> codes) {
        for (const int c : codes) codes_.push_back(c & 0xFF);
    }
    void AddText(std::string_view text) {
        for (const char c : text) codes_.push_back(static_cast<unsigned char>(c));
    }
    // A two-code key: 0, then the scan code.
    void AddScan(int scanCode) {
        codes_.push_back(0);
        codes_.push_back(scanCode & 0xFF);
    }
    // Called with the index of each read (0 for the first) just before the
    // code is handed out: a test looks at the screen as the program waits.
    void OnRead(std::function<void(int)> onRead) { onRead_ = std::move(onRead); }

    int NextCode() override {
        if (codes_.empty()) throw KeysExhausted{};
        if (onRead_) onRead_(reads_);
        ++reads_;
        const int code = codes_.front();
        codes_.pop_front();
        return code;
    }
    bool CodeWaiting() override { return !codes_.empty(); }
    void DiscardWaiting() override { codes_.clear(); }
    int ReadsDone() const { return reads_; }
    std::size_t CodesLeft() const { return codes_.size(); }

private:
    std::deque<int> codes_;
    std::function<void(int)> onRead_;
    int reads_ = 0;
};

}  // namespace testsupport
