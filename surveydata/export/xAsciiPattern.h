// The writer of an ASCII export pattern: the column-label line and one
// output block per record, with number formats and averaging groups.
//
// Each item's format is parsed once when the writer is made. A format is
// applied in full when it differs from the one in force (none at the start
// of the label line and of every record), otherwise only its width again.
//
// Label line: "/", then per item: a column outside a group its label as a
// field and a tab; "{" starts a group; a column inside a group names the
// group's first ("<label>-") and last label; "}" in a group writes the
// group label as a field with its own format and a tab; "Text" outside a
// group its label and a tab; "EOL" outside a group a newline. Records: the
// same walk with the values; a group averages the values of its columns
// that are not -32767 (-32767 when none is), written after enough blanks
// to stand under a group label wider than the field. A group left open at
// the end is closed there and followed by a newline.
#pragma once

#include "surveydata/export/xColumnFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class FloatArray;
class RWOrdered;
class xItem;

class xAsciiPatternWriter {
public:
    explicit xAsciiPatternWriter(const RWOrdered& pattern);

    // Both keep the float notation and precision that earlier fields set,
    // as one stream does over a whole file.
    void LabelLine(xFieldWriter& w);
    void Record(const FloatArray& record, xFieldWriter& w);

private:
    struct Entry {
        const xItem* item;
        std::int32_t code;
        int formatId;  // equal format texts share an id
        xColumnFormat format;
    };
    // Writes one field's format: in full when it is not the one in force.
    void Use(const Entry& e, xFieldWriter& w) {
        if (e.formatId != inForce_) {
            inForce_ = e.formatId;
            w.Apply(e.format);
        } else {
            w.ApplyWidth(e.format);
        }
    }
    int WidthAfter(const Entry& e) const;
    static void Plain(const Entry& e, xFieldWriter& w);

    std::vector<Entry> entries_;
    std::vector<xColumnFormat> formats_;
    int inForce_ = 0;  // id 0: the empty text
};
