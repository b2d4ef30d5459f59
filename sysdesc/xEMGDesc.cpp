/*
 * Holds the geometry of an electromagnetic survey: a transmitter and a receiver sensor, each with
 * a motion word, a kind, a stored position and up to three axis components kept as small matrices.
 * The kind decides how a component matrix is read, written and copied, so it is set before
 * components are added. The text operators write and read both sensors in the same fixed line
 * order; the layout version is not part of that text and has to be set before a read. Reading an
 * older layout turns the receiver position into the current convention. The field methods use the
 * transmitter's kind and axis to compute its primary field at a point.
 */
#include "sysdesc/xEMGDesc.h"

#include "sysdesc/DscText.h"
#include "sysdesc/NumAccess.h"
#include "sysdesc/xTRClasf.h"

#include "rw/collstr.h"
#include "core/xReport.h"

#include <cmath>
#include <iomanip>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

using dsc::Cell;
using dsc::Elem;

namespace {

const char* const kPositionCaption = "XYZ POSITION:";

std::unique_ptr<FloatMatrix> CopyOf(const FloatMatrix& m) { return std::make_unique<FloatMatrix>(m); }

// Rows of three numbers, each right-aligned in seven characters and
// separated by one blank.
void WriteTriple(std::ostream& os, float x, float y, float z) {
    os << std::setw(7) << x << ' ' << std::setw(7) << y << ' ' << std::setw(7) << z << dsc::kEol;
}

// Starts at the matrix's own first row and column, because the bases differ: dipoles and matrices
// read from text start at 0, loops from AddLoopComponent at 1. maxRows is only an upper limit, so
// a shorter matrix writes just the rows it has.
void WriteRows(std::ostream& os, const FloatMatrix& m, std::int32_t maxRows) {
    std::int32_t c = m.GetColFirst();
    std::int32_t last = std::min(m.GetRowLast(), m.GetRowFirst() + maxRows - 1);
    for (std::int32_t r = m.GetRowFirst(); r <= last; ++r)
        WriteTriple(os, Cell(m, r, c), Cell(m, r, c + 1), Cell(m, r, c + 2));
}

// n rows of x, y, z into a new matrix with rows 0..n-1 and columns 0..2.
std::unique_ptr<FloatMatrix> ReadMatrix(std::istream& is, std::int32_t n) {
    // The values arrive row by row, so row r, column c is at r * 3 + c; row 2, column 1 is element
    // 7. When the rows cannot be read the result is null, and the caller then stores no component.
    std::vector<float> values;
    if (!dsc::ReadRows(is, n, 3, values)) return nullptr;
    auto m = std::make_unique<FloatMatrix>(n, 3);
    for (std::int32_t r = 0; r < n; ++r)
        for (int c = 0; c < 3; ++c) Cell(*m, r, c) = values[r * 3 + c];
    return m;
}

} // namespace

// ------------------------------------------------------------------ sensor

xEMSensorType::xEMSensorType() = default;

xEMSensorType::xEMSensorType(const xEMSensorType& o) : RWCollectable(o) { *this = o; }

// Copies deeply, so the two sensors never share a matrix. The kind is copied before the components
// because it selects how each one is taken over: a dipole is rebuilt as a 0-based row of three, a
// loop or bipole is cloned with its bounds. With any other kind the components are left out.
xEMSensorType& xEMSensorType::operator=(const xEMSensorType& o) {
    if (this == &o) return *this;
    motion_ = o.motion_;
    kind_ = o.kind_;
    position_ = o.position_;
    RemoveAllComponents();
    for (std::int32_t axis = 1; axis <= 3; ++axis) {
        const FloatMatrix* m = o.components_[axis - 1].get();
        if (!m) continue;
        if (o.IsDipole()) {
            float x, y, z;
            o.GetDipoleComponent(axis, x, y, z);
            SetDipoleComponent(axis, x, y, z);
        } else if (o.IsLargeLoop() || o.IsElBipole()) {
            components_[axis - 1] = CopyOf(*m);
        }
    }
    return *this;
}

xEMSensorType::~xEMSensorType() = default;

// A matrix only has meaning under its kind: one row is a dipole vector, several are corners or end
// points. Choosing one of the three known kinds therefore drops all components, even if the kind
// was already set. Another word replaces the kind and leaves them in place.
void xEMSensorType::SetKind(const RWCString& word) {
    if (word == "dipole" || word == "el. bipole" || word == "large loop") RemoveAllComponents();
    kind_ = word;
}

void xEMSensorType::SetKindDipole() {
    RemoveAllComponents();
    kind_ = "dipole";
}

void xEMSensorType::SetKindElBipole() {
    RemoveAllComponents();
    kind_ = "el. bipole";
}

void xEMSensorType::SetKindLargeLoop() {
    RemoveAllComponents();
    kind_ = "large loop";
}

// A dipole gets a unit vector, a large loop a square of side 10. A bipole only causes a warning,
// and any other kind does nothing at all; the sensor is unchanged in both cases.
void xEMSensorType::AddComponent(std::int32_t axis) {
    if (IsDipole()) {
        AddDipoleComponent(axis);
    } else if (IsElBipole()) {
        kst::ReportWarning("xEMSensorType::AddComponent() bipole not supported yet!.");
    } else if (IsLargeLoop()) {
        AddLoopComponent(axis, 10.0f);
    }
}

void xEMSensorType::AddDipoleComponent(std::int32_t axis) {
    auto m = std::make_unique<FloatMatrix>(1, 3);
    m->Fill(0.0f);
    if (axis >= 1 && axis <= 3) {
        Cell(*m, 0, axis - 1) = 1.0f;
    } else {
        for (int c = 0; c < 3; ++c) Cell(*m, 0, c) = 0.33f;
    }
    components_[axis - 1] = std::move(m);
}

// Builds a square centred on the origin in the plane across the axis, scaling the sign pattern by
// half the side. Axis 3 with side 10 gives (5,5,0), (-5,5,0), (-5,-5,0), (5,-5,0). The corners
// follow one another round the square, which GetLoopArea and LoopField rely on when they join
// neighbouring rows. Rows are 1..4 and columns 1..3, unlike the 0-based dipole row.
void xEMSensorType::AddLoopComponent(std::int32_t axis, float side) {
    const float h = side / 2.0f;
    static const float kCorners[3][4][3] = {
        {{0, 1, 1}, {0, -1, 1}, {0, -1, -1}, {0, 1, -1}},
        {{1, 0, 1}, {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}},
        {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}},
    };
    const auto& corners = kCorners[axis >= 1 && axis <= 2 ? axis - 1 : 2];
    auto m = std::make_unique<FloatMatrix>(1, 4, 1, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) Cell(*m, r + 1, c + 1) = corners[r][c] * h;
    components_[axis - 1] = std::move(m);
}

void xEMSensorType::RemoveAllComponents() {
    for (auto& c : components_) c.reset();
}

void xEMSensorType::KeepOnlyComponent(std::int32_t axis) {
    for (std::int32_t a = 1; a <= 3; ++a)
        if (a != axis) RemoveComponent(a);
}

void xEMSensorType::SetDipoleComponent(std::int32_t axis, float x, float y, float z) {
    auto m = std::make_unique<FloatMatrix>(1, 3);
    Cell(*m, 0, 0) = x;
    Cell(*m, 0, 1) = y;
    Cell(*m, 0, 2) = z;
    components_[axis - 1] = std::move(m);
}

void xEMSensorType::SetBipoleComponent(std::int32_t axis, const FloatMatrix& m) {
    components_[axis - 1] = CopyOf(m);
}

void xEMSensorType::SetLoopComponent(std::int32_t axis, const FloatMatrix& m) {
    components_[axis - 1] = CopyOf(m);
}

// Without a component the answer is false and x, y and z keep their values.
bool xEMSensorType::GetDipoleComponent(std::int32_t axis, float& x, float& y, float& z) const {
    const FloatMatrix* m = components_[axis - 1].get();
    if (!m) return false;
    std::int32_t r = m->GetRowFirst(), c = m->GetColFirst();
    x = Cell(*m, r, c);
    y = Cell(*m, r, c + 1);
    z = Cell(*m, r, c + 2);
    return true;
}

bool xEMSensorType::GetBipoleComponent(std::int32_t axis, FloatMatrix& out) const {
    const FloatMatrix* m = components_[axis - 1].get();
    if (!m) return false;
    out = *m;
    return true;
}

bool xEMSensorType::GetLoopComponent(std::int32_t axis, FloatMatrix& out) const {
    return GetBipoleComponent(axis, out);
}

// A fixed large loop with a z component is located by the mean of its corners, not by the stored
// position: (0,0,0), (100,0,0), (100,50,0), (0,50,0) give (50,25,0). All other sensors answer the
// stored position. Code that needs the value as stored must call GetStoredPosition.
xWorldPoint xEMSensorType::GetPosition() const {
    const FloatMatrix* loop = components_[2].get();
    if (!IsFixed() || !IsLargeLoop() || !loop || loop->GetNRows() < 1) return position_;
    double sum[3] = {0, 0, 0};
    std::int32_t c = loop->GetColFirst();
    for (std::int32_t r = loop->GetRowFirst(); r <= loop->GetRowLast(); ++r)
        for (int k = 0; k < 3; ++k) sum[k] += Cell(*loop, r, c + k);
    const double n = loop->GetNRows();
    return xWorldPoint(static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n),
                       static_cast<float>(sum[2] / n));
}

float xEMSensorType::GetLoopArea(std::int32_t axis) const {
    if (axis != 3 || !IsLargeLoop()) return 0.0f;
    const FloatMatrix* loop = components_[2].get();
    if (!loop || loop->GetNRows() < 3) return 0.0f;
    const std::int32_t c = loop->GetColFirst();
    const std::int32_t first = loop->GetRowFirst(), last = loop->GetRowLast();
    // The cross products of neighbouring corners add up to twice the signed area, with the last
    // corner joined to the first. The square of side 10 gives 50 per edge, 200 in all, hence 100.
    // The absolute value makes the direction of the corners irrelevant; z is ignored, so this is
    // the area projected on the x-y plane.
    double twice = 0.0;
    for (std::int32_t r = first; r <= last; ++r) {
        std::int32_t next = r == last ? first : r + 1;
        twice += static_cast<double>(Cell(*loop, r, c)) * Cell(*loop, next, c + 1) -
                 static_cast<double>(Cell(*loop, next, c)) * Cell(*loop, r, c + 1);
    }
    return static_cast<float>(std::fabs(twice) / 2.0);
}

std::ostream& operator<<(std::ostream& os, const xEMSensorType& s) {
    dsc::StreamFormat fmt(os);
    os << s.motion_ << ' ' << s.kind_ << dsc::kEol;
    for (std::int32_t axis = 1; axis <= 3; ++axis) {
        const FloatMatrix* m = s.components_[axis - 1].get();
        if (!m) continue;
        os << xTRClasf::AxisName(axis) << dsc::kEol;
        if (s.IsDipole()) {
            WriteRows(os, *m, 1);
        } else if (s.IsLargeLoop()) {
            // Only a loop writes its row count, as its number of corners varies; the reader takes
            // one row for a dipole and two for a bipole without being told.
            os << m->GetNRows() << dsc::kEol;
            WriteRows(os, *m, m->GetNRows());
        } else if (s.IsElBipole()) {
            WriteRows(os, *m, 2);
        }
    }
    os << kPositionCaption << dsc::kEol;
    WriteTriple(os, s.position_.GetX(), s.position_.GetY(), s.position_.GetZ());
    return os;
}

std::istream& operator>>(std::istream& is, xEMSensorType& s) {
    dsc::StreamFormat fmt(is);
    s.RemoveAllComponents();
    std::string motion;
    is >> motion;
    s.motion_ = RWCString(motion);
    // Drops the single blank after the motion word, so that the kind is the rest of the line; it
    // may contain blanks itself, as in "large loop".
    is.get();
    s.kind_ = dsc::ReadLine(is);
    while (is) {
        std::int32_t axis = xTRClasf::AxisId(dsc::ReadLine(is));
        // An axis of 0 marks a line that names no axis and ends the components. That line is
        // already consumed, so the position numbers must come next.
        if (!is || axis == 0) break;
        std::unique_ptr<FloatMatrix> m;
        if (s.IsDipole()) {
            m = ReadMatrix(is, 1);
        } else if (s.IsLargeLoop()) {
            std::int32_t n = 0;
            if (dsc::ReadCount(is, n)) m = ReadMatrix(is, n);
        } else if (s.IsElBipole()) {
            m = ReadMatrix(is, 2);
        }
        if (m) s.components_[axis - 1] = std::move(m);
        dsc::ReadLine(is);
    }
    float x = 0, y = 0, z = 0;
    is >> x >> y >> z;
    // The previous position stays when the three numbers cannot be read.
    if (is) s.position_ = xWorldPoint(x, y, z);
    dsc::ReadLine(is);
    return is;
}

// ---------------------------------------------------------------- geometry

xEMGDesc::xEMGDesc() {
    // The kind has to be set before the component is added, since setting it removes all
    // components.
    tx_.SetKindLargeLoop();
    tx_.AddLoopComponent(3, 10.0f);
    tx_.SetMoving();
    tx_.SetPosition(0.0f, 0.0f, 0.0f);
    rx_.SetKindDipole();
    rx_.AddDipoleComponent(3);
    rx_.SetMoving();
    rx_.SetPosition(-100.0f, 0.0f, -50.0f);
    motionChoices_.insert(new RWCollectableString("moving"));
    kindChoices_.insert(new RWCollectableString("dipole"));
    kindChoices_.insert(new RWCollectableString("large loop"));
}

// Runs the default constructor first because the assignment leaves the choice lists out: each
// object fills its own lists and destroys their strings itself. Copying the pointers would destroy
// the strings twice.
xEMGDesc::xEMGDesc(const xEMGDesc& o) : xEMGDesc() { *this = o; }

xEMGDesc& xEMGDesc::operator=(const xEMGDesc& o) {
    if (this == &o) return *this;
    tx_ = o.tx_;
    rx_ = o.rx_;
    version_ = o.version_;
    return *this;
}

xEMGDesc::~xEMGDesc() {
    motionChoices_.clearAndDestroy();
    kindChoices_.clearAndDestroy();
}

// Uses the stored positions, so the corners of a fixed loop have no influence here.
float xEMGDesc::HorizontalSeparation() const {
    const xWorldPoint& t = tx_.GetStoredPosition();
    const xWorldPoint& r = rx_.GetStoredPosition();
    float dx = r.GetX() - t.GetX(), dy = r.GetY() - t.GetY();
    return std::sqrt(dx * dx + dy * dy);
}

float xEMGDesc::VerticalSeparation() const {
    return std::fabs(tx_.GetStoredPosition().GetZ() - rx_.GetStoredPosition().GetZ());
}

// The stored receiver value means different things by version. Below 8 it already is the offset,
// transmitter minus receiver; in 8 it is a position and the same difference is formed; from 9 on
// the sign is reversed, receiver minus transmitter. With the transmitter at 10 and the receiver at
// -90, version 8 gives 100 and version 9 gives -100.
float xEMGDesc::offset(float tx, float rx) const {
    if (version_ < 8) return rx;
    if (version_ == 8) return tx - rx;
    return rx - tx;
}

float xEMGDesc::RxOffsetX() const {
    return offset(tx_.GetStoredPosition().GetX(), rx_.GetStoredPosition().GetX());
}
float xEMGDesc::RxOffsetY() const {
    return offset(tx_.GetStoredPosition().GetY(), rx_.GetStoredPosition().GetY());
}
float xEMGDesc::RxOffsetZ() const {
    return offset(tx_.GetStoredPosition().GetZ(), rx_.GetStoredPosition().GetZ());
}

// Makes each sensor carry the axis the component id asks for. If it is absent, the lowest-numbered
// existing component gives way to it: a dipole gets a new unit vector, another kind has its matrix
// moved to the new slot with the coordinates unchanged. Only one component is replaced, and a
// sensor without any stays empty.
void xEMGDesc::SetComponentAxes(std::int32_t componentId) {
    struct Want {
        xEMSensorType* sensor;
        std::int32_t axis;
    } wants[] = {{&tx_, xTRClasf::TxOrientation(componentId)},
                 {&rx_, xTRClasf::RxOrientation(componentId)}};
    for (const Want& w : wants) {
        xEMSensorType& s = *w.sensor;
        if (s.HasComponent(w.axis)) continue;
        for (std::int32_t i = 1; i <= 3; ++i) {
            if (!s.HasComponent(i)) continue;
            if (s.IsDipole())
                s.AddDipoleComponent(w.axis);
            else
                s.components_[w.axis - 1] = std::move(s.components_[i - 1]);
            s.RemoveComponent(i);
            break;
        }
    }
}

// Expects exactly one component. Otherwise a note is reported, and the answer is the highest axis
// present, or 3 when there is none.
std::int32_t xEMGDesc::GetTxComponent() const {
    std::int32_t count = 0, axis = 3;
    for (std::int32_t a = 1; a <= 3; ++a) {
        if (tx_.HasComponent(a)) {
            ++count;
            axis = a;
        }
    }
    if (count != 1) kst::ReportNote("ERROR xEMGDesc::GetTxComponent() counter = %d", count);
    return axis;
}

// The transmitter's position is not applied on either path: x, y, z are relative to the dipole, or
// in the coordinates of the loop's corners. When the kind or the axis cannot be served, out is
// left untouched.
bool xEMGDesc::PrimaryField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const {
    if (tx_.ValidAxis(txAxis) && tx_.HasComponent(txAxis)) {
        if (tx_.IsLargeLoop()) return LoopField(txAxis, x, y, z, out);
        if (tx_.IsDipole()) return DipoleField(txAxis, x, y, z, out);
    }
    kst::ReportError("Used Transmitter type is not supported!");
    return false;
}

namespace {
// The field's three elements start at the array's first index; a shorter
// array grows to hold them. The first index.
std::int32_t HoldThree(FloatArray& out) {
    const std::int32_t f = out.GetFirst();
    if (out.GetLength() < 3) out.ResizeBounds(f, f + 2);
    return f;
}
} // namespace

bool xEMGDesc::DipoleField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const {
    if (txAxis < 1 || txAxis > 3) {
        kst::ReportWarning("xEMGDesc::DipoleField() Illegal Tx component passed in.");
        return false;
    }
    const float m[3] = {txAxis == 1 ? 1.0f : 0.0f, txAxis == 2 ? 1.0f : 0.0f,
                        txAxis == 3 ? 1.0f : 0.0f};
    const float r[3] = {x, y, z};
    // Field of a unit moment along the axis, (3(m.r)r - r²m) / (4 pi r^5), where s is r² and denom
    // is r^5; the stored component vector plays no part. For axis 3 at (0,0,2), s is 4, mr is 2
    // and denom is 32, so z is (12 - 4) / 32 = 0.25 before the division by 4 pi. The point must
    // not be the origin, where denom is 0.
    const float s = x * x + y * y + z * z;
    const float mr = m[0] * x + m[1] * y + m[2] * z;
    const float denom = s * s * std::sqrt(s);
    const std::int32_t f = HoldThree(out);
    for (int k = 0; k < 3; ++k) Elem(out, f + k) = (3.0f * mr * r[k] - s * m[k]) / denom;
    out /= 12.566371f;
    return true;
}

// Sums the contributions of the straight edges of the polygon in closed form, without numerical
// integration. Each edge runs from A to P, and P becomes the next A.
bool xEMGDesc::LoopField(std::int32_t txAxis, float x, float y, float z, FloatArray& out) const {
    if (!tx_.ValidAxis(txAxis)) return false;
    const FloatMatrix* loop = tx_.GetLoop(txAxis);
    if (!loop) return false;
    const std::int32_t f = HoldThree(out);
    float B[3] = {0.0f, 0.0f, 0.0f};
    const float R[3] = {x, y, z};
    const std::int32_t c = loop->GetColFirst();
    const std::int32_t first = loop->GetRowFirst(), last = loop->GetRowLast();
    if (last >= first) {
        // Starting at the last corner makes the first pass handle the closing edge, so the corners
        // need not repeat the first one.
        float A[3] = {Cell(*loop, last, c), Cell(*loop, last, c + 1), Cell(*loop, last, c + 2)};
        for (std::int32_t row = first; row <= last; ++row) {
            const float P[3] = {Cell(*loop, row, c), Cell(*loop, row, c + 1),
                                Cell(*loop, row, c + 2)};
            float d[3], a[3], b[3];
            for (int k = 0; k < 3; ++k) {
                d[k] = P[k] - A[k];
                a[k] = R[k] - A[k];
                b[k] = R[k] - P[k];
            }
            // The small constants here and in W keep every divisor above zero when the point lies
            // on a corner or on an edge's line, or when two corners coincide. In those cases w is
            // zero, so the edge adds nothing.
            const float L2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + 0.01f;
            const float a2 = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + 0.01f;
            const float b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + 0.01f;
            const float ra = std::sqrt(a2), rb = std::sqrt(b2);
            const float da = d[0] * a[0] + d[1] * a[1] + d[2] * a[2];
            const float db = d[0] * b[0] + d[1] * b[1] + d[2] * b[2];
            const float w[3] = {d[1] * a[2] - a[1] * d[2], d[2] * a[0] - a[2] * d[0],
                                d[0] * a[1] - a[0] * d[1]};
            const float W = w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + 0.0001f;
            const float h2 = W / L2;
            float factor;
            // h2 is the squared distance of the point from the edge's line. Close to that line but
            // beyond the edge's ends, both cosines are nearly equal and their difference would
            // lose its digits, so the leading term of its series is used. For an edge from (0,0,0)
            // to (10,0,0) and the point (20,0.1,0), the sum is about 0.000125 and the cosine
            // product about 1, which selects the series. Beside the edge the cosines have opposite
            // signs and the direct form is accurate.
            if (h2 / a2 + h2 / b2 > 0.0004f || da * db / (ra * rb * L2) < 0.9f)
                factor = (db / rb - da / ra) / W;
            else
                factor = (da / (a2 * ra) - db / (b2 * rb)) * 0.5f * h2 / W;
            for (int k = 0; k < 3; ++k) B[k] += factor * w[k];
            for (int k = 0; k < 3; ++k) A[k] = P[k];
        }
    }
    for (int k = 0; k < 3; ++k) Elem(out, f + k) = B[k];
    out /= 4.0f * 3.1415927f;
    return true;
}

std::ostream& operator<<(std::ostream& os, const xEMGDesc& g) {
    dsc::StreamFormat fmt(os);
    os << "TRANSMITTER GEOMETRY" << dsc::kEol << g.tx_;
    os << dsc::kRule << dsc::kEol << "RECEIVER GEOMETRY" << dsc::kEol << g.rx_;
    os << dsc::kRule << dsc::kEol;
    return os;
}

std::istream& operator>>(std::istream& is, xEMGDesc& g) {
    dsc::StreamFormat fmt(is);
    dsc::ReadLine(is);
    is >> g.tx_;
    // Passes the rule line and the receiver caption that the writer puts between the sensors.
    dsc::SkipLines(is, 2);
    is >> g.rx_;
    dsc::ReadLine(is);
    // Older layouts are converted to a receiver position as transmitter minus offset: a version 7
    // value of 100 with the transmitter at 10 becomes -90. All three offsets are taken before
    // SetPosition and before the version changes, because they depend on both. For a fixed large
    // loop with a z component the offset is applied from the mean of its corners. The version is 9
    // afterwards, so it must be set again before another old text is read.
    if (g.version_ <= 8) {
        const xWorldPoint t = g.tx_.GetPosition();
        const float ox = g.RxOffsetX(), oy = g.RxOffsetY(), oz = g.RxOffsetZ();
        g.rx_.SetPosition(t.GetX() - ox, t.GetY() - oy, t.GetZ() - oz);
        g.version_ = 9;
    }
    return is;
}
