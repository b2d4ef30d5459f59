/*
 * Builds a modal form from a graph's current title and axis settings, and writes edited values
 * back. The constructor fills one group for each axis the graph has and keeps the text first put
 * into each field. OK or Enter reaches DoCommand, which runs Apply and then Close; Cancel or
 * Escape closes without applying. Apply passes each group to ApplyGroup and uses the returned bits
 * to choose between arranging the whole graph and redoing single axes.
 */
#include "graphs/xPlotDialog.h"

#include "graphs/xGraph.h"
#include "numeric/xNumStr.h"
#include "powerpp/native.h"

namespace {
WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

CDocument* DocumentOf(xGraph* g) {
    CWindow* w = g ? g->GetWindow() : nullptr;
    return w ? w->GetDocument() : nullptr;
}

// The buttons send these numbers and DoKey passes the same ones to DoCommand, so mouse and
// keyboard share one path.
constexpr long kCancelCmd = 77;
constexpr long kOkCmd = 18;

RWCString TextOf(NEditControl* f) { return f ? f->GetTitle() : RWCString(); }
} // namespace

xPlotDialog::xPlotDialog(xGraph* graph)
    : xDataWin(DocumentOf(graph), CRect(50, 50, 550, 450), graph->CView::GetTitle() + " plot dialog", 0x800, W_MODAL,
               9001, TaskWindow()),
      graph_(graph) {
    Size(CRect(50, 50, 50 + 500, 50 + 425));
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBrushColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);

    new CText(this, CRect(15, 16, 65, 51), "Main Title");
    givenTitle_ = graph->CView::GetTitle();
    title_ = new NEditControl(this, CRect(70, 21, 480, 46), givenTitle_);
    // A missing axis leaves its group's axis null, which Apply tests before using the group. Each
    // box is 160 high: the first spans 55 to 215, the second 220 to 380, just above the buttons at
    // 390.
    if (graph->GetXAxis()) AddGroup(0, graph->GetXAxis(), 55, "Horizontal Axis");
    if (graph->GetYAxis()) AddGroup(1, graph->GetYAxis(), 220, "Vertical Axis");
    auto* cancel = new NButton(this, CRect(10, 390, 70, 415), "Cancel");
    cancel->SetCommand(kCancelCmd);
    auto* ok = new NButton(this, CRect(80, 390, 140, 415), "  OK  ");
    ok->SetCommand(kOkCmd);
}

xPlotDialog::~xPlotDialog() = default;

void xPlotDialog::AddGroup(int index, xAxis* axis, float top, const char* caption) {
    Group& g = groups_[index];
    g.axis = axis;
    auto* box = new CRectangle(this, CRect(10, top, 490, top + 160));
    new CText(box, CRect(10, 2, 470, 18), caption);
    g.given[0] = axis->GetTitleText() ? axis->GetTitleText()->GetText() : RWCString();
    g.given[1] = xNumStr(axis->GetInterval());
    g.given[2] = xNumStr(static_cast<long>(axis->GetMinorTicks()), "%d");
    g.given[3] = xNumStr(axis->GetStartValue(), "%10.7e");
    g.given[4] = xNumStr(axis->GetEndValue(), "%10.7e");
    new CText(box, CRect(15, 21, 55, 46), "Title");
    g.fields[0] = new NEditControl(box, CRect(60, 21, 470, 46), g.given[0]);
    new CText(box, CRect(15, 48, 240, 73), "Labeling Interval");
    g.fields[1] = new NEditControl(box, CRect(240, 48, 470, 73), g.given[1]);
    new CText(box, CRect(15, 75, 240, 100), "# of ticks");
    g.fields[2] = new NEditControl(box, CRect(240, 75, 470, 100), g.given[2]);
    new CText(box, CRect(15, 102, 120, 127), "Range       from");
    g.fields[3] = new NEditControl(box, CRect(120, 102, 240, 127), g.given[3]);
    new CText(box, CRect(240, 102, 360, 127), "            to");
    g.fields[4] = new NEditControl(box, CRect(360, 102, 470, 127), g.given[4]);
    // With both range fields disabled their text stays as given, so the range branch of ApplyGroup
    // runs only if code changes that text.
    g.fields[3]->Disable();
    g.fields[4]->Disable();
}

void xPlotDialog::Run() { DoModal(); }

BOOLEAN xPlotDialog::DoKey(int key, BOOLEAN shift, BOOLEAN control) {
    if (key == K_ENTER) return DoCommand(kOkCmd, nullptr);
    if (key == K_ESC) return DoCommand(kCancelCmd, nullptr);
    return xDataWin::DoKey(key, shift, control);
}

BOOLEAN xPlotDialog::DoCommand(long command, void* data) {
    (void)data;
    if (command == kCancelCmd) {
        Close();
        return TRUE;
    }
    if (command == kOkCmd) {
        // Apply has to come first: it reads the fields and groups, and closing leads to the
        // dialog's deletion.
        Apply();
        Close();
        return TRUE;
    }
    return TRUE;
}

// Each field is compared with the text it was given, so a field left alone
// never changes a value by being read back through its own format.
int xPlotDialog::ApplyGroup(Group& g) {
    int bits = 0;
    xAxis* a = g.axis;
    RWCString text[5];
    for (int i = 0; i < 5; ++i) text[i] = TextOf(g.fields[i]);
    if (text[0] != g.given[0]) {
        if (a->GetTitleText()) a->GetTitleText()->SetText(text[0]);
        a->CView::SetTitle(text[0]);
        bits |= 1;
    }
    if (text[1] != g.given[1]) {
        // Edited text may still mean the same number: "5" changed to "5.0" parses to an equal
        // value, sets no bit and causes no redraw.
        float v = static_cast<float>(StringToFloat(text[1].data()));
        if (v != a->GetInterval()) {
            a->SetInterval(v);
            bits |= 1;
        }
    }
    if (text[2] != g.given[2]) {
        int v = StringToInt(text[2].data());
        if (v != a->GetMinorTicks()) {
            a->SetMinorTicks(v);
            bits |= 1;
        }
    }
    // The ends are handled as a pair, so an edit to one parses and stores both.
    if (text[3] != g.given[3] || text[4] != g.given[4]) {
        float s = static_cast<float>(StringToFloat(text[3].data())), e = static_cast<float>(StringToFloat(text[4].data()));
        if (s != a->GetStartValue() || e != a->GetEndValue()) {
            a->SetStartValue(s);
            a->SetEndValue(e);
            bits |= 2;
        }
    }
    return bits;
}

void xPlotDialog::Apply() {
    RWCString t = TextOf(title_);
    if (t != givenTitle_) {
        graph_->SetTitle(t);
        if (xGraphText* tt = graph_->GetTitleText()) tt->DoDraw(tt->GetGlobalFrame());
    }
    int bits[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        if (groups_[i].axis) bits[i] = ApplyGroup(groups_[i]);
    // A new range on either axis affects the whole graph, so it outranks the per-axis work. Bits 1
    // and 2 combine to 3, the test for 2 succeeds, and the early return skips the loop below.
    if ((bits[0] | bits[1]) & 2) {
        graph_->ArrangeAll(3);
        graph_->Invalidate();
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (!(bits[i] & 1)) continue;
        xAxis* a = groups_[i].axis;
        // Cleared before Arrange, so that the axis is not arranged with its old annotation still
        // set.
        a->SetAnnotation(nullptr);
        a->Arrange(3);
        a->Invalidate();
    }
}
