/*
 * Resolves the name of a sample data file to a host path and takes text lines or numbers from an
 * open stream. ReadBoundedLine does the line work for both readers, straight from the stream
 * buffer. ParseSampleRecords changes to formatted reading after the comment lines, and its matrix
 * must have its bounds set beforehand, as they decide how many numbers are wanted.
 */
#include "sysdesc/SampleFile.h"

#include "numeric/FloatMatrix.h"
#include "core/PathHelpers.h"
#include "rw/filepath.h"

#include <fstream>
#include <istream>
#include <string>

namespace kst::sample {

std::string SamplePathOnHost(const RWCString& name, const RWCString& descriptorFolder) {
    std::string path = kst::ResolvePath(name.view());
    if (std::ifstream(path).good() || descriptorFolder.isNull()) return path;
    RWCString joined = descriptorFolder;
    AddTrailingBackslash(joined);
    return kst::ResolvePath((joined + GetFileName(name)).view());
}

bool ReadBoundedLine(std::istream& is, RWCString& line, std::size_t maxLength) {
    std::string text;
    std::streambuf* buf = is.rdbuf();
    if (!buf || !is.good()) {
        line = RWCString();
        return false;
    }
    using Traits = std::char_traits<char>;
    bool any = false;
    for (;;) {
        const int c = buf->sbumpc();
        if (c == Traits::eof()) {
            is.setstate(std::ios_base::eofbit);
            break;
        }
        any = true;
        if (c == '\n') break;
        if (c == '\r') {
            if (buf->sgetc() == '\n') buf->sbumpc();
            break;
        }
        // Characters past the limit are still taken from the buffer, so the next call begins at
        // the next line and not in the rest of this one. A limit of 0 thus drops a whole line.
        if (text.size() < maxLength) {
            const unsigned char u = static_cast<unsigned char>(c);
            text += (u < 0x20 && u != '\t') || u == 0x7f ? ' ' : static_cast<char>(u);
        }
    }
    line = RWCString(text);
    return any;
}

std::vector<RWCString> ReadSampleLines(std::istream& is, int maxLines, std::size_t maxLength) {
    std::vector<RWCString> lines;
    RWCString line;
    while (static_cast<int>(lines.size()) < maxLines && ReadBoundedLine(is, line, maxLength)) lines.push_back(line);
    return lines;
}

long ParseSampleRecords(std::istream& is, std::int32_t commentLines, FloatMatrix& values) {
    RWCString dropped;
    for (std::int32_t i = 0; i < commentLines && ReadBoundedLine(is, dropped, 0); ++i) {
    }
    is.clear(is.rdstate() & ~std::ios_base::eofbit);
    long read = 0;
    for (int r = values.GetRowFirst(); r <= values.GetRowLast(); ++r)
        for (int c = values.GetColFirst(); c <= values.GetColLast(); ++c) {
            // A failed extraction can store 0 in its target, so the number goes through v and the
            // cell keeps its contents.
            float v = 0;
            if (!(is >> v)) return read;
            values(r, c) = v;
            ++read;
        }
    return read;
}

} // namespace kst::sample
