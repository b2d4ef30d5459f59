// The chart control on Qt Charts: the data grid, the series' settings and
// the legend flag live in the view; each redraw makes one line series per
// run of points between null cells, all of a series in its colour and with
// one legend entry.
#include "mfc/chart.h"

#include "mfc/qtbridge.h"

#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>

namespace mfc {

IMPLEMENT_DYNAMIC(CChartCtrl, CWnd)

namespace {

// The colours of series 1, 2, ... that have none of their own.
const QColor kPalette[] = {QColor(200, 30, 30), QColor(20, 130, 40),  QColor(30, 70, 210), QColor(210, 150, 0),
                           QColor(150, 40, 170), QColor(0, 145, 160), QColor(130, 80, 30), QColor(90, 90, 90)};

// What was set for one series. A column without an entry is drawn with these defaults.
struct SeriesLook {
    QString legend;
    float width = 0;   // twentieths of a point; 0: not set
    bool coloured = false;
    QColor colour;
};

// Holds the grid and the settings and draws them. The control's setters change the public members
// and call Schedule; Rebuild then makes all lines anew from that state. Columns go in pairs, x in
// the odd one and y in the next, so columns 1 and 2 are the first series and 3 and 4 the second.
class ChartWidget : public QChartView {
public:
    ChartWidget(QWidget* parent, const QString& xTitle) : QChartView(parent), xTitle_(xTitle) {
        chart_ = new QChart;
        chart_->setBackgroundRoundness(0);
        chart_->setMargins(QMargins(2, 2, 2, 2));
        chart_->legend()->setAlignment(Qt::AlignRight);
        QFont small = font();
        small.setPointSize(7);
        chart_->legend()->setFont(small);
        chart_->legend()->setVisible(false);
        // The axes stay; each redraw gives them their ranges.
        ax_ = new QValueAxis;
        ay_ = new QValueAxis;
        for (QValueAxis* a : {ax_, ay_}) {
            a->setLabelsFont(small);
            a->setTitleFont(small);
            a->setLabelFormat("%g");
            a->setTickCount(5);
        }
        ax_->setTitleText(xTitle_);
        // The chart takes over the axes, and setChart below hands the chart to the view, so the
        // class needs no destructor for them.
        chart_->addAxis(ax_, Qt::AlignBottom);
        chart_->addAxis(ay_, Qt::AlignLeft);
        setChart(chart_);
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
    }

    int rows = 0, cols = 0;
    // value and null run in parallel, rows × cols cells each, row by row. Resize replaces both
    // together with rows and cols.
    std::vector<double> value;
    std::vector<char> null;
    // Keyed by 1-based column. Rebuild looks up the odd columns, where a series has its x values.
    std::map<int, SeriesLook> series;
    bool legend = false, autoLayout = true;
    float location[4] = {0, 0, 0, 0};
    // What the last Rebuild drew, one record per line made; ChartLines answers it.
    std::vector<test::ChartLine> lines;

    bool Inside(int r, int c) const { return r >= 1 && r <= rows && c >= 1 && c <= cols; }
    // Cells are counted from 1: with 4 columns, row 2, column 3 is (2 - 1) * 4 + (3 - 1) = 6. The
    // range is not tested here, so callers check Inside or stay within rows and cols.
    std::size_t Index(int r, int c) const { return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c - 1); }

    // Keeps the cells that old and new grid share. Added cells hold 0.0 and are not null, so a new
    // pair of them counts as the point (0, 0). Negative sizes become 0.
    void Resize(int r, int c) {
        r = std::max(r, 0);
        c = std::max(c, 0);
        std::vector<double> v(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0);
        std::vector<char> n(v.size(), 0);
        for (int i = 1; i <= std::min(r, rows); ++i)
            for (int j = 1; j <= std::min(c, cols); ++j) {
                // The target uses the new column count, while Index still uses the old one, so
                // rows and cols may change only after the copying. Going from 2 to 4 columns, cell
                // (2, 1) moves from 2 to 4.
                const std::size_t to = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(c) + static_cast<std::size_t>(j - 1);
                v[to] = value[Index(i, j)];
                n[to] = null[Index(i, j)];
            }
        rows = r;
        cols = c;
        value = std::move(v);
        null = std::move(n);
        // Settings of columns that are gone go too; a column added again later starts with the
        // defaults.
        for (auto it = series.begin(); it != series.end();) it = it->first > cols ? series.erase(it) : std::next(it);
        Schedule();
    }

    // Puts the redraw off until the event loop runs again, so that filling a whole grid cell by
    // cell costs one Rebuild. With the widget as its context, the timer does not fire once the
    // widget is destroyed.
    void Schedule() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            // A direct Rebuild in the meantime has cleared pending_, and then there is nothing
            // left to do.
            if (pending_) Rebuild();
        });
    }

    void Rebuild() {
        pending_ = false;
        // Also deletes the series, which the chart has owned since addSeries.
        chart_->removeAllSeries();
        lines.clear();
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        std::vector<QLineSeries*> made;
        // A last column without a partner is not drawn: 5 columns give the series at 1 and 3.
        for (int c = 1; c + 1 <= cols; c += 2) {
            const auto look = series.count(c) ? series.at(c) : SeriesLook{};
            // Column 3 takes the second palette colour; column 17, the ninth series, starts again
            // with the first.
            const QColor colour = look.coloured ? look.colour : kPalette[((c - 1) / 2) % std::size(kPalette)];
            // 15 twentieths of a point make one pixel: a width of 30 gives 2 pixels, and 5 rounds
            // to 0 and is raised to 1. A width not set gives 2.
            const int pixels = look.width > 0 ? std::max(1, static_cast<int>(std::lround(look.width / 15.0f))) : 2;
            bool first = true;
            QLineSeries* line = nullptr;
            test::ChartLine* record = nullptr;
            for (int r = 1; r <= rows + 1; ++r) {
                // The test of r comes first, so the pass for rows + 1 never indexes past the grid.
                // Values that are not finite count as gaps, which also keeps them out of the axis
                // ranges.
                const bool point = r <= rows && !null[Index(r, c)] && !null[Index(r, c + 1)] &&
                                   std::isfinite(value[Index(r, c)]) && std::isfinite(value[Index(r, c + 1)]);
                // A gap ends the line, and the next point starts a new one. With row 3 null out of
                // 5, rows 1 and 2 make one line and rows 4 and 5 another.
                if (!point) {
                    line = nullptr;
                    continue;
                }
                const double x = value[Index(r, c)], y = value[Index(r, c + 1)];
                if (!line) {
                    line = new QLineSeries;
                    line->setPen(QPen(colour, pixels));
                    line->setName(first ? look.legend : QString());
                    lines.push_back({c, first ? look.legend.toLatin1().toStdString() : std::string(), pixels,
                                     RGB(colour.red(), colour.green(), colour.blue()), {}});
                    // push_back may move the records, so the pointer is taken afresh after each
                    // one and used only until the next.
                    record = &lines.back();
                    made.push_back(line);
                    first = false;
                }
                line->append(x, y);
                record->points.emplace_back(x, y);
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        // Without any point the limits are still infinite, so the axes get 0 to 1.
        if (made.empty()) {
            x0 = y0 = 0;
            x1 = y1 = 1;
        }
        // A range of no width is opened by 1 on each side: a single x of 3 gives 2 to 4.
        if (x1 - x0 <= 0) x0 -= 1, x1 += 1;
        if (y1 - y0 <= 0) y0 -= 1, y1 += 1;
        // Leaves 5 % of the height free above and below: y from 0 to 10 is shown as -0.5 to 10.5
        // before the rounding.
        const double pad = (y1 - y0) * 0.05;
        ax_->setRange(x0, x1);
        ay_->setRange(y0 - pad, y1 + pad);
        // Round ticks, so that labels read 0.5, not 0.564242 or 1e-16.
        ax_->applyNiceNumbers();
        ay_->applyNiceNumbers();
        for (QLineSeries* s : made) {
            // The series must be in the chart before an axis can be attached to it, and its legend
            // markers exist only from then on.
            chart_->addSeries(s);
            s->attachAxis(ax_);
            s->attachAxis(ay_);
            // One legend entry per series: its first line, when it has a text.
            for (QLegendMarker* m : chart_->legend()->markers(s)) m->setVisible(!s->name().isEmpty());
        }
        chart_->legend()->setVisible(legend);
    }

private:
    QChart* chart_;
    QString xTitle_;
    QValueAxis* ax_;
    QValueAxis* ay_;
    bool pending_ = false;
};

// Answers null while the control has no window or when the widget is of another kind. The
// control's methods then do nothing or answer defaults.
ChartWidget* Chart(const CWnd* w) { return w && w->m_hWnd ? dynamic_cast<ChartWidget*>(qt::WidgetOf(w->m_hWnd)) : nullptr; }

} // namespace

// Makes the control and its widget but does not tie them together: until m_hWnd leads to the
// widget, Chart finds none. The caption becomes the title of the x axis.
CWnd* CChartCtrl::Make(void* parentWidget, void** widget, const char* caption) {
    auto* object = new CChartCtrl;
    *widget = new ChartWidget(static_cast<QWidget*>(parentWidget), QString::fromLatin1(caption ? caption : ""));
    return object;
}

int CChartCtrl::GetColumnCount() const { return Chart(this) ? Chart(this)->cols : 0; }
void CChartCtrl::SetColumnCount(int n) {
    if (ChartWidget* c = Chart(this)) c->Resize(c->rows, n);
}
int CChartCtrl::GetRowCount() const { return Chart(this) ? Chart(this)->rows : 0; }
void CChartCtrl::SetRowCount(int n) {
    if (ChartWidget* c = Chart(this)) c->Resize(n, c->cols);
}

// A cell outside the grid is ignored, so the row and column counts must be set first. The value is
// stored even when the cell is null.
void CChartCtrl::SetData(int row, int col, double value, BOOL null) {
    ChartWidget* c = Chart(this);
    if (!c || !c->Inside(row, col)) return;
    c->value[c->Index(row, col)] = value;
    c->null[c->Index(row, col)] = null ? 1 : 0;
    c->Schedule();
}

// Either pointer may be null. Outside the grid the answer is FALSE, with 0.0 and a null cell.
BOOL CChartCtrl::GetData(int row, int col, double* value, BOOL* null) const {
    ChartWidget* c = Chart(this);
    const bool in = c && c->Inside(row, col);
    if (value) *value = in ? c->value[c->Index(row, col)] : 0.0;
    if (null) *null = in ? c->null[c->Index(row, col)] != 0 : TRUE;
    return in;
}

void CChartCtrl::SetShowLegend(BOOL show) {
    if (ChartWidget* c = Chart(this)) {
        c->legend = show != FALSE;
        c->Schedule();
    }
}
BOOL CChartCtrl::GetShowLegend() const { return Chart(this) && Chart(this)->legend; }
void CChartCtrl::SetAutoLayout(BOOL on) {
    if (ChartWidget* c = Chart(this)) c->autoLayout = on != FALSE;
}
BOOL CChartCtrl::GetAutoLayout() const { return Chart(this) && Chart(this)->autoLayout; }
void CChartCtrl::SetLocationRect(float xMin, float yMin, float xMax, float yMax) {
    if (ChartWidget* c = Chart(this)) {
        c->location[0] = xMin;
        c->location[1] = yMin;
        c->location[2] = xMax;
        c->location[3] = yMax;
    }
}
void CChartCtrl::GetLocationRect(float* xMin, float* yMin, float* xMax, float* yMax) const {
    ChartWidget* c = Chart(this);
    float* out[4] = {xMin, yMin, xMax, yMax};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = c ? c->location[i] : 0.0f;
}

void CChartCtrl::SetSeriesLegendText(int col, const char* text) {
    // The column test keeps out entries beyond the grid, since series[col] makes an entry when
    // there is none.
    if (ChartWidget* c = Chart(this); c && col >= 1 && col <= c->cols) {
        c->series[col].legend = QString::fromLatin1(text ? text : "");
        c->Schedule();
    }
}
CString CChartCtrl::GetSeriesLegendText(int col) const {
    ChartWidget* c = Chart(this);
    // count comes before at, which throws for a missing column; reading thus adds no entry.
    return c && c->series.count(col) ? CString(c->series.at(col).legend.toLatin1().toStdString()) : CString();
}
void CChartCtrl::SetSeriesPenWidth(int col, float width) {
    if (ChartWidget* c = Chart(this); c && col >= 1 && col <= c->cols) {
        c->series[col].width = width;
        c->Schedule();
    }
}
float CChartCtrl::GetSeriesPenWidth(int col) const {
    ChartWidget* c = Chart(this);
    return c && c->series.count(col) ? c->series.at(col).width : 0.0f;
}
void CChartCtrl::SetSeriesPenColor(int col, BYTE red, BYTE green, BYTE blue) {
    if (ChartWidget* c = Chart(this); c && col >= 1 && col <= c->cols) {
        // The flag tells a colour that was set, black included, from none, for which the palette
        // is used.
        c->series[col].coloured = true;
        c->series[col].colour = QColor(red, green, blue);
        c->Schedule();
    }
}
// Picks the colour as Rebuild does, so a series without its own answers its palette colour.
// Columns 3 and 4 both lead to the second one.
COLORREF CChartCtrl::GetSeriesPenColor(int col) const {
    ChartWidget* c = Chart(this);
    if (!c || col < 1) return 0;
    const QColor q = c->series.count(col) && c->series.at(col).coloured ? c->series.at(col).colour
                                                                        : kPalette[((col - 1) / 2) % std::size(kPalette)];
    return RGB(q.red(), q.green(), q.blue());
}

// Draws at once instead of waiting for the event loop; a redraw already scheduled then finds
// nothing to do.
void CChartCtrl::Refresh() {
    if (ChartWidget* c = Chart(this)) c->Rebuild();
}

} // namespace mfc

namespace mfc::test {

std::vector<ChartLine> ChartLines(CWnd& parent, int id) {
    ChartWidget* c = Chart(parent.GetDlgItem(id));
    if (!c) return {};
    // Rebuilt first, so that changes still waiting for the timer are in the answer.
    c->Rebuild();
    return c->lines;
}

// Answers the flag as set, even before a redraw has applied it to the chart.
bool ChartLegendShown(CWnd& parent, int id) {
    ChartWidget* c = Chart(parent.GetDlgItem(id));
    return c && c->legend;
}

} // namespace mfc::test
