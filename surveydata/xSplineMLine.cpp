/*
 * Smooths a survey line one page at a time as its pages are loaded, and remembers which pages are
 * done so that none is smoothed twice. SmoothAll sets the column range and walks the pages; each
 * load ends in AfterLoad, which smooths the page in memory and lists its index. Write packs that
 * list into the line block ahead of the statistics, and Read restores it.
 */
#include "surveydata/xSplineMLine.h"

#include "rw/collstr.h"
#include "rw/vstream.h"
#include "core/xDoc.h"
#include "surveydata/xMFile.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
constexpr int kListRoom = xMLine::kBlockSize - 2;   // behind the int16 flag
} // namespace

xSplineMLine::xSplineMLine(xMFile* file) : xBufMLine(file), spline_(this) {
    spline_.SetAbscissaColumn(kAbscissaColumn);
    // The qualified call gets past this class's own SetPageSize, which refuses every size.
    FloatFMatrix::SetPageSize(kPageSize);
}

xSplineMLine::~xSplineMLine() { smoothedPages_.clearAndDestroy(); }

void xSplineMLine::SetPageSize(int) {
    kst::ReportError("xSplineMLine instance cannot change a buffer size. Default value will be used..");
}

// Modes 1 and 2 only pick the spline's mode, with the two numbers swapped; SmoothAll is what
// switches smoothing on.
void xSplineMLine::SetSmoothingMode(int mode) {
    if (mode == 1)
        spline_.SetMode(2);
    else if (mode == 2)
        spline_.SetMode(1);
    else
        smoothing_ = 0;
}

bool xSplineMLine::IsPageSmoothed(float page) const {
    const RWCollectableFloat key(page);
    return smoothedPages_.contains(&key);
}

void xSplineMLine::SmoothAll() {
    smoothing_ = 1;
    smFirstRow_ = GetRowFirst();
    smLastRow_ = GetRowLast();
    // With columns from 0 and 6 standard items, smoothing starts at column 6, which leaves columns
    // 0 to 5, the abscissa column 5 among them, unchanged.
    smFirstCol_ = GetColFirst() + file_->GetNumberOfStandardItems();
    smLastCol_ = GetColLast();
    spline_.SetColumnRange(smFirstCol_, smLastCol_);
    Rewind();
    while (NextPage()) {
    }
    Rewind();
}

void xSplineMLine::AfterLoad() {
    if (!smoothing_ || lastRow_ < firstRow_ || IsPageSmoothed(pageIndex_))
        return;
    spline_.SetRowRange(firstRow_, lastRow_);
    // A page whose noise cannot be estimated is tried again at its next load.
    if (!spline_.EstimateNoise())
        return;
    spline_.Smooth(true);
    smoothedPages_.append(new RWCollectableFloat(pageIndex_));
}

bool xSplineMLine::PackBlock(char* block) const {
    RWMemoryOStream s;
    smoothedPages_.recursiveSaveOn(s);
    const std::size_t n = s.bytes().size();
    if (n > static_cast<std::size_t>(kListRoom))
        return false;
    // Reached only when the list fits, so a refused list leaves block untouched. The two bytes are
    // int16 1, low byte first.
    block[0] = 1;
    block[1] = 0;
    std::memcpy(block + 2, s.bytes().data(), n);
    // The filler keeps the bytes of the block in memory.
    std::memcpy(block + 2 + n, block_ + 2 + n, kListRoom - n);
    return true;
}

bool xSplineMLine::UnpackBlock(const char* block) {
    const auto flag = static_cast<std::int16_t>(static_cast<unsigned char>(block[0]) |
                                                (static_cast<unsigned char>(block[1]) << 8));
    if (flag == 0)
        return true;
    RWMemoryIStream s(block + 2, kListRoom);
    std::unique_ptr<RWCollectable> c(RWCollectable::recursiveRestoreFrom(s));
    auto* list = dynamic_cast<RWOrdered*>(c.get());
    bool ok = list && s.good();
    if (list) {
        for (RWCollectable* p : *list)
            ok = ok && p && p->isA() == RWID_COLLECTABLE_FLOAT;
        // The entries of a good list pass to smoothedPages_, which destroys them later; one wrong
        // entry rejects the whole list.
        if (ok)
            for (RWCollectable* p : *list)
                smoothedPages_.append(p);
        else
            list->clearAndDestroy();
        list->clear();
    }
    return ok;
}

void xSplineMLine::Write() {
    if (!doc_ || !doc_->CanWrite())
        return;
    char block[kBlockSize];
    std::memcpy(block, block_, kBlockSize);
    if (!PackBlock(block)) {
        // The block keeps its 1024 bytes: a list that does not fit is not
        // stored, and the line reads back as one without smoothed pages.
        kst::ReportError("xSplineMLine::Write() - the list of %zu smoothed pages of line %d does not fit in "
                          "the line block; it is not stored.",
                          smoothedPages_.entries(), lineNumber_);
        block[0] = 0;
        block[1] = 0;
    }
    FloatFMatrix::WriteHeader();
    WriteStatistics(block);
}

int xSplineMLine::Read() {
    // UnpackBlock appends to the list, so the old entries must go first.
    smoothedPages_.clearAndDestroy();
    smoothing_ = 0;
    const int pages = FloatFMatrix::ReadHeader();
    if (!ReadStatistics(block_) || !UnpackBlock(block_))
        readFailed_ = true;
    spline_.SetOriginMatrix(this);
    return pages;
}
