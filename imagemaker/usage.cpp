/*
 * Writes the seven usage pieces in order, then flushes the writer.
 */
#include "imagemaker/usage.h"

namespace imagemaker {

void WriteUsage(platform::TextWriter& out) {
    for (const std::string_view piece : kUsagePieces) out.WriteLines(piece);
    out.Flush();
}

}  // namespace imagemaker
