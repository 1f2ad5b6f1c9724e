// The trace text files: the raw form (a line of hexadecimal digits per
// frame, the form a load reads) and the table form (the current view as
// tab-separated text). Lines end in LF; a reader also takes CR LF.
//
// A save builds the whole text first and replaces the user's file only when
// every byte of it was written (a temporary file renamed over the old one),
// so a failed save leaves the old file as it was.
#include <cstdio>

#include "files.h"
#include "tracedata.h"
#include "traceframe.h"
#include "traceutils.h"
#include "xuexception.h"

namespace {

// ".txt" when the file name (after the last '/' or '\') has no dot, "txt"
// when the path ends with the dot.
std::string savedName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasDot) return path + ".txt";
    if (dot == path.size() - 1) return path + "txt";
    return path;
}

bool writeRaw(const TraceBytes& frames, unsigned frameSize, unsigned count, std::string& out) {
    out.reserve(static_cast<std::size_t>(count) * (2 * frameSize + 1));
    for (unsigned k = 0; k < count; ++k) {
        TraceUtils::appendHex(out, frames.data() + static_cast<std::size_t>(k) * frameSize, frameSize);
        out += '\n';
    }
    return true;
}

void appendTrimmed(std::string& out, const std::string& name) {
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return;
    const std::size_t last = name.find_last_not_of(' ');
    out.append(name, first, last - first + 1);
}

}  // namespace

bool TraceData::saveToFile(const std::string& path, bool tableForm, bool withTimestamps) {
    const std::string name = savedName(path);
    std::string text;
    if (!tableForm) {
        writeRaw(m_frames, static_cast<unsigned>(m_frameSize), frameCount(), text);
    } else {
        if (!m_filter) return false;
        std::vector<std::string> blank;
        if (!withTimestamps) {
            int family = 99;
            try {
                family = currentTraceFamily();
            } catch (const XuNullObjectException&) {
            }
            if (family == 0 || family == 2) blank.push_back("timestamp");
        }
        TraceRows rows;
        if (!m_filter->getRows(rows, m_frames, blank)) return false;
        std::vector<TraceColumn> columns;
        m_filter->getColumns(columns);
        const int skip = withTimestamps ? -1 : m_filter->getTimestampColumn();
        bool firstCell = true;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (static_cast<int>(c) == skip) continue;
            if (!firstCell) text += '\t';
            firstCell = false;
            appendTrimmed(text, columns[c].name);
        }
        text += "\n\n";
        for (const TraceRow& row : rows) {
            firstCell = true;
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (static_cast<int>(c) == skip) continue;
                if (!firstCell) text += '\t';
                firstCell = false;
                text += row[c];
            }
            text += '\n';
        }
    }
    return velmora::platform::writeFileAtomic(name, text);
}

bool TraceData::loadFromFile(const std::string& path) {
    std::string text;
    if (!velmora::platform::readFile(path, text)) return false;
    TraceBytes frames;
    frames.reserve(text.size() / 2);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos) end = text.size();
        std::size_t length = end - at;
        if (length > 0 && text[at + length - 1] == '\r') --length;
        TraceUtils::appendHexBytes(text.data() + at, length, frames);
        at = next;
    }
    m_frames.swap(frames);
    notifyListeners();
    return true;
}
