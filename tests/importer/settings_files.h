// Settings and PELK.CFG texts for the settings tests.
#pragma once

#include <cstdint>
#include <string>

#include "importer/settings.h"

namespace pelktest {

// Settings with the derived fields filled in as pelk fills them.
inline pelk::Settings Make(int port, int speed, int size, int type) {
    pelk::Settings s;
    s.comPort = static_cast<std::int16_t>(port);
    s.baudRate = speed;
    s.imageSize = size;
    s.typeCode = static_cast<std::int16_t>(type);
    pelk::DeriveTypeFields(s);
    return s;
}

// PELK.CFG as pelk writes its defaults.
inline const std::string kDefaults = "2\r\n19200\r\n901120\r\n120";

// PELK.CFG of four values, each line ended by CR LF (the last by nothing).
inline std::string File(const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
    return a + "\r\n" + b + "\r\n" + c + "\r\n" + d;
}

}  // namespace pelktest
