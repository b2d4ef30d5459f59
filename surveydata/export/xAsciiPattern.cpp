/*
 * Turns a list of pattern items into text in two walks over the same entries, one for the labels
 * and one for a record's values. The constructor parses the formats up front and numbers equal
 * texts, so both walks compare ids instead of strings. inForce_ holds the id applied last and goes
 * back to 0 at the start of either walk, while the writer passed in keeps its notation and
 * precision between calls. Entries point at the caller's items, which must outlive this object.
 */
#include "surveydata/export/xAsciiPattern.h"

#include "numeric/FloatArray.h"
#include "rw/ordcltn.h"
#include "surveydata/export/xItem.h"

namespace {
constexpr float kMissing = -32767.0f;
}

xAsciiPatternWriter::xAsciiPatternWriter(const RWOrdered& pattern) {
    // texts and formats_ grow together, so one id indexes both; the empty text is entered first to
    // give it id 0. Items with the formats "", "14f2", "14f2" and "14S" get the ids 0, 1, 1 and 2.
    std::vector<std::string> texts{std::string()};
    formats_.push_back(xColumnFormat::Parse(""));
    for (const RWCollectable* c : pattern) {
        const auto* item = dynamic_cast<const xItem*>(c);
        if (!item) continue;
        const std::string text = item->Format().data();
        int id = 0;
        while (id < static_cast<int>(texts.size()) && texts[static_cast<std::size_t>(id)] != text) ++id;
        if (id == static_cast<int>(texts.size())) {
            texts.push_back(text);
            formats_.push_back(xColumnFormat::Parse(text));
        }
        entries_.push_back({item, item->GetCode(), id, formats_[static_cast<std::size_t>(id)]});
    }
}

// The width the entry's format leaves for its field: its own when it has a
// kind, none otherwise (the earlier field took the width).
int xAsciiPatternWriter::WidthAfter(const Entry& e) const { return e.format.HasKind() ? e.format.width : 0; }

// A text item writes its label and a tab, an end-of-line item a newline;
// neither has a field.
void xAsciiPatternWriter::Plain(const Entry& e, xFieldWriter& w) {
    if (e.code == xItem::kEOL) {
        w.Put('\n');
        return;
    }
    w.Put(e.item->Label().data());
    w.Put('\t');
}

void xAsciiPatternWriter::LabelLine(xFieldWriter& w) {
    inForce_ = 0;
    w.Put('/');
    bool inGroup = false;
    std::string first, last;
    for (const Entry& e : entries_) {
        switch (e.code) {
        case xItem::kGroupStart:
            // A start inside an open group is ignored, so groups do not nest: in "{ { A } B }" the
            // first "}" closes the group, B is a field of its own and the last "}" does nothing.
            if (!inGroup) {
                inGroup = true;
                first.clear();
                last.clear();
            }
            break;
        case xItem::kGroupEnd:
            if (inGroup) {
                Use(e, w);
                w.Text(first + last);
                w.Put('\t');
            }
            inGroup = false;
            first.clear();
            last.clear();
            break;
        case xItem::kText:
        case xItem::kEOL:
            if (!inGroup) Plain(e, w);
            break;
        default:
            if (e.code < 0) break;
            if (inGroup) {
                // The dash makes first non-empty even for an empty label, so it is set once per
                // group. A group of the single column X is named "X-X".
                if (first.empty()) first = std::string(e.item->Label().data()) + "-";
                last = e.item->Label().data();
            } else {
                Use(e, w);
                w.Text(e.item->Label().data());
                w.Put('\t');
            }
        }
    }
    if (inGroup) {
        // Closed with the format in force: its width again.
        w.ApplyWidth(formats_[static_cast<std::size_t>(inForce_)]);
        w.Text(first + last);
        w.Put('\t');
        w.Put('\n');
    }
}

void xAsciiPatternWriter::Record(const FloatArray& record, xFieldWriter& w) {
    inForce_ = 0;
    bool inGroup = false;
    float sum = 0.0f;
    long count = 0;
    std::size_t labels = 0;  // length of the group's first and last labels
    std::size_t firstLength = 0;
    auto closeGroup = [&](int width) {
        // Two labels of 9 characters give 9 + 1 + 9 = 19; with width 14 that is 19 - 14 + 1 = 6
        // blanks before the field. "X-Y" gives 3 - 14 + 1 = -10, and Blanks writes nothing for a
        // negative count.
        const long blanks = static_cast<long>(labels) - width + 1;
        w.Blanks(static_cast<int>(blanks));
    };
    for (const Entry& e : entries_) {
        switch (e.code) {
        case xItem::kGroupStart:
            if (!inGroup) {
                inGroup = true;
                sum = 0.0f;
                count = 0;
                labels = firstLength = 0;
            }
            break;
        case xItem::kGroupEnd:
            if (inGroup) {
                closeGroup(WidthAfter(e));
                Use(e, w);
                // count is 0 for a group without columns as well as for one whose values are all
                // missing; the test also prevents a division by zero.
                w.Value(count ? sum / static_cast<float>(count) : kMissing);
                w.Put('\t');
            }
            inGroup = false;
            break;
        case xItem::kText:
        case xItem::kEOL:
            if (!inGroup) Plain(e, w);
            break;
        default:
            if (e.code < 0) break;
            if (inGroup) {
                const float v = e.item->GetValue(record);
                if (v != kMissing) {
                    sum += v;
                    ++count;
                }
                if (firstLength == 0) firstLength = e.item->Label().length() + 1;
                labels = firstLength + e.item->Label().length();
            } else {
                Use(e, w);
                w.Value(e.item->GetValue(record));
                w.Put('\t');
            }
        }
    }
    if (inGroup) {
        const xColumnFormat& f = formats_[static_cast<std::size_t>(inForce_)];
        closeGroup(f.HasKind() ? f.width : 0);
        w.ApplyWidth(f);
        w.Value(count ? sum / static_cast<float>(count) : kMissing);
        w.Put('\t');
        w.Put('\n');
    }
}
