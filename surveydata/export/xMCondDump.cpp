// The column-designer export of a conductivity file: its header block and
// the items it offers.
#include "surveydata/xMCond.h"

#include "core/xReport.h"
#include "surveydata/export/xItem.h"

#include <cstdio>
#include <iomanip>
#include <ostream>

void xMCond::WriteAsciiHeader(std::ostream& os) const {
    xMFile::WriteAsciiHeader(os);
    os << '/' << depths_.GetLength() << " Depths (m)\n/";
    // Depths are listed relative to the first one: 5, 15, 30 appear as 0, 10, 25. The length test
    // keeps an empty array from being read.
    const float first = depths_.GetLength() > 0 ? depths_(depths_.GetFirst()) : 0.0f;
    for (std::int32_t i = depths_.GetFirst(); i <= depths_.GetLast(); ++i)
        os << std::setw(20) << depths_(i) - first;
    os << "\n/\n/" << std::setw(13) << "Type" << std::setw(5) << ": " << std::setw(14)
       << (background_ ? "Background" : "Full CDI")
       << "/==============================================\n";
}

// Reports and fails whatever the arguments, which is why DumpUserDefined calls the base class's
// version by its qualified name.
bool xMCond::DumpInASCII(std::int32_t, const RWCString&) {
    kst::ReportError(
        "%s",
        "DumpInASCII(long theDumpKey,const CStringRW& fileName) is not defined for xMCond class");
    return false;
}

bool xMCond::DumpUserDefined(std::int32_t key, const RWCString& fileName, bool inAir,
                             const xEMDesc* descriptor) {
    // AddStandardItems has no parameters for these two and reads them from the members. They are
    // cleared after the dump, so the descriptor pointer is not kept beyond the call.
    dumpInAir_ = inAir;
    dumpDescriptor_ = descriptor;
    const bool done = xMFile::DumpInASCII(key, fileName);
    dumpInAir_ = false;
    dumpDescriptor_ = nullptr;
    return done;
}

void xMCond::AddTextItems(RWOrdered& list) {
    xMFile::AddTextItems(list);
    // prepend puts the later item in front, so the end bracket goes in first and the list then
    // starts with "{", "}".
    list.prepend(new xItem("}", xItem::kGroupEnd));
    list.prepend(new xItem("{", xItem::kGroupStart));
}

void xMCond::AddStandardItems(std::int32_t key, RWOrdered& list) {
    // Callbacks: the fitted-depth correction of Z (conductors in air) and
    // the line number.
    enum Value { kColumn, kInAir, kLine };
    struct Standard {
        const char* label;
        std::int32_t column;
        const char* format;
        Value value;
    };
    static const Standard kStandard[] = {
        {"X", 1, "14f2", kColumn},
        {"Y", 2, "14f2", kColumn},
        {"Z", 3, "14f2", kInAir},
        {"FID", 0, "14f2", kColumn},
        {"Line#", 0, "14f2", kLine},
        {"Altitude", 4, "14f2", kColumn},
        {"Distance", 5, "14f2", kColumn},
        {"ASC", 10, "14f6", kColumn},
        {"TSC", 9, "14f6", kColumn},
        {"FitDepth", 11, "14f4", kColumn},
        {"RL", 7, "14f6", kColumn},
        {"IL", 8, "14f6", kColumn},
        {"Error", 6, "14f6", kColumn},
        {"Susceptibility", 12, "14f6", kColumn},
        {"Est.Penetration", 13, "14f6", kColumn},
    };
    for (const Standard& s : kStandard) {
        auto* item = new xItem(s.label, s.column);
        item->SetFormat(s.format);
        // dumpInAir_ is read when the item is made, so a later change does not reach items already
        // in the list. The column 0 given for "Line#" has no effect on its value, as its callback
        // ignores the code.
        if (s.value == kInAir && dumpInAir_) item->SetCallback(xItemCallbackFD_corrected::Shared());
        if (s.value == kLine) item->SetCallback(xItemCallbackFD_lineLabel::Shared());
        list.append(item);
    }
    AddDataItems(list, dumpDescriptor_);
    const std::int32_t n = GetNumDepths();
    const float top = n > 0 ? depths_(depths_.GetFirst()) : 0.0f;
    for (std::int32_t block = 0; block < 2; ++block) {
        // key is a bit mask: 1 asks for the "DC" block, 2 for "LC", 3 for both. block + 1 works as
        // the mask for blocks 0 and 1; a third block would need 4.
        if (!(key & (block + 1))) continue;
        for (std::int32_t i = 0; i < n; ++i) {
            char label[48];
            // A depth of 55 under a top of 5 gives "DC(  50m)"; the number is rounded to whole
            // metres and padded to four characters.
            std::snprintf(label, sizeof label, "%s(%4.0fm)", block == 0 ? "DC" : "LC",
                          static_cast<double>(depths_(depths_.GetFirst() + i) - top));
            list.append(new xItem(label, GetBlockStart(block) + i));
        }
    }
}
