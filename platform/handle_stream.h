#pragma once

// A stream buffer that writes to an open handle (standard output, a file)
// through WriteAll: an std::ostream over it needs none of <iostream>'s
// standard streams. Bytes gather in a buffer and go out when it is full, on
// a flush and when the buffer ends; a failed write makes the stream bad.

#include <streambuf>
#include <string>

#include "platform/host_handle.h"

namespace platform {

class HandleStreamBuffer : public std::streambuf {
public:
    explicit HandleStreamBuffer(HostHandle handle);
    ~HandleStreamBuffer() override;
    HandleStreamBuffer(const HandleStreamBuffer&) = delete;
    HandleStreamBuffer& operator=(const HandleStreamBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;
    int sync() override;

private:
    HostHandle handle_;
    std::string pending_;
    bool failed_ = false;
};

}  // namespace platform
