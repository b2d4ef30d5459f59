/*
 * Ties an anomaly to the profile of its survey line and to its stored models. Init first settles
 * whether the anomaly spans the line, then widens the FID range accordingly and hands it to the
 * profile base. The model methods work through source_ and not on this object's own anomaly base,
 * so the source must outlive this object.
 */
#include "inversion/engine/xInvAnom.h"

#include "inversion/engine/Model.h"

#include "anomaly/engine/xMParams.h"
#include "surveydata/xMFile.h"
#include "surveydata/xMLine.h"

#include <cmath>

xInvAnom::xInvAnom(xAnomaly& anomaly, std::int32_t limitType, std::int32_t firstTau, std::int32_t lastTau)
    : xAnomaly(anomaly), xInvProfile(limitType, firstTau, lastTau), source_(anomaly) {}

xInvAnom::~xInvAnom() = default;

namespace {
// Whether the two FIDs are the first and last of the line (either way).
bool SpansLine(float a, float b, xMFile& file, std::int32_t lineId) {
    xMLine line(&file);
    if (!file.FindLine(lineId, line) || line.GetNRecords() < 1)
        return false;
    const float first = line.GetFirstFid(), last = line.GetLastFid();
    // The comparison is exact, so a range that stops one sample short is not a whole line.
    return (a == first && b == last) || (a == last && b == first);
}
} // namespace

bool xInvAnom::IsLineAnomaly(const xAnomaly& anomaly, xMFile& dataFile) {
    return anomaly.GetShape() == kLineShape &&
           SpansLine(anomaly.GetStartFid(), anomaly.GetEndFid(), dataFile, anomaly.GetLineId());
}

void xInvAnom::DataWindow(float& start, float& end) const {
    start = GetStartFid();
    end = GetEndFid();
    if (IsLineAnomaly())
        return;
    // The width is signed, so a reversed range widens too: 100 to 110 becomes 90 to 120, and 110
    // to 100 becomes 120 to 90.
    const float w = end - start;
    start -= w;
    end += w;
}

bool xInvAnom::Init(xMFile& dataFile) {
    // Must precede DataWindow, which reads this flag to choose between the whole line and the
    // tripled width.
    spansLine_ = SpansLine(GetStartFid(), GetEndFid(), dataFile, GetLineId());
    float start = 0, end = 0;
    DataWindow(start, end);
    return xInvProfile::Init(dataFile, GetLineId(), start, end);
}

bool xInvAnom::ReadRawData(xMFile& rawFile) { return xInvProfile::ReadRawData(rawFile); }

int xInvAnom::CountModels() const {
    const RWOrdered* m = source_.GetModels();
    return m ? static_cast<int>(m->entries()) : 0;
}

int xInvAnom::AddModel(Model& model) { return AddModelRecord(NewModelParams(model)); }

// The source's list owns the record afterwards: SetModel and RemoveModel delete what they find
// there. A null record is ignored.
int xInvAnom::AddModelRecord(xMParams* record) {
    if (record)
        source_.AddModel(record);
    return CountModels();
}

// The model list is the source anomaly's: the records kept, changed and
// removed here are those of the anomaly in the anomaly list.
RWOrdered* xInvAnom::ModelList() const { return const_cast<RWOrdered*>(source_.GetModels()); }

int xInvAnom::SetModel(Model& model) {
    if (RWOrdered* list = ModelList())
        list->clearAndDestroy();
    return AddModel(model);
}

void xInvAnom::RemoveModel(const RWCString& name) {
    RWOrdered* list = ModelList();
    if (!list)
        return;
    for (std::size_t i = 0; i < list->entries(); ++i)
        if (static_cast<xMParams*>((*list)[i])->name == name) {
            // removeAt only unlinks the record, so it is deleted here. Returning at once keeps the
            // loop off the shortened list; a second record of the same name stays.
            delete list->removeAt(i);
            return;
        }
}

void xInvAnom::RenameModel(const RWCString& name, const RWCString& newName) {
    if (xMParams* m = source_.FindModel(name))
        m->name = newName;
}

bool xInvAnom::GetBackgroundStart(int k, float& offset, float& slope) const {
    const RWOrdered* points = GetComponentList();
    if (!points)
        return false;
    // The k-th selected component's rank among the file's components.
    int selected = -1, rank = -1;
    // Points are ranked by the components in the file, while k counts from 0 over the selected
    // ones, so both counts advance together. With 101, 103 and 107 in the file and 103 and 107
    // selected, k = 0 ends at rank 1 and k = 1 at rank 2.
    for (std::int32_t id = 101; id <= 109 && selected < k; ++id) {
        if (!GetFileComponents().IsSet(id))
            continue;
        ++rank;
        if (GetComponents().IsSet(id))
            ++selected;
    }
    if (selected != k || rank < 0 || static_cast<std::size_t>(rank) >= points->entries())
        return false;
    const auto* p = dynamic_cast<const xWorldPointRWC*>((*points)[static_cast<std::size_t>(rank)]);
    if (!p)
        return false;
    offset = p->GetX();
    slope = p->GetY();
    return true;
}

xMParams* NewModelParams(Model& model) {
    auto* r = new xMParams;
    r->name = model.GetName();
    r->limitType = model.GetLimitType();
    r->status = model.GetStatus();
    r->errorOfFit = model.GetErrorOfFit();
    const FloatArray& p = model.GetParameters();
    r->parameters.ResizeBounds(p.GetFirst(), p.GetLast());
    r->parameters = p;
    for (const auto& b : model.GetBodies())
        r->AddBody(static_cast<std::int32_t>(b->GetType()), b->GetFitError());
    r->fitFirst = model.GetFitFirst();
    r->fitLast = model.GetFitLast();
    r->reserved = 0;
    return r;
}
