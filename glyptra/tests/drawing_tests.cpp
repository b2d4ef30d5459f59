// Render attributes, boxes, domains and spheres, the view chain, the
// graphics system's state and device capabilities.
#include "glyptra/DeviceCaps.h"
#include "glyptra/GRect.h"
#include "glyptra/GResources.h"
#include "glyptra/GStyles.h"
#include "glyptra/GView.h"
#include "glyptra/Glyptra.h"
#include "glyptra/LineStyleDlg.h"

#include "mfc/archive.h"
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/file.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace mfc;

namespace {

// Calls DoSerialize on the value itself, so no class header is written and the byte count is that
// of the stored fields alone.
template <class T> std::vector<BYTE> Stored(T& value) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        value.DoSerialize(ar);
        // Close empties the archive's buffer into the file before Bytes is read.
        ar.Close();
    }
    return file.Bytes();
}

template <class T> void LoadInto(T& value, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    value.DoSerialize(ar);
    // Nothing may be left over. A load that reads fewer bytes than the store wrote would otherwise
    // go unnoticed here and shift whatever follows in a longer stream.
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

std::string Picture(const char* name) { return (kst::test::OutputDir() / name).string(); }

// The tolerance applies to each coordinate separately and is absolute, not relative to the size of
// the value.
void ExpectPoint(const CGPoint& p, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

} // namespace

// --- stored sizes, byte for byte ----------------------------------------------------------------

TEST(GlyptraStoredForms, SizesAndRoundTrips) {
    CGLineStyle line(CGColor(0.5f, 0.25f, 1.0f, 0.0f), 6, 2);
    CGSurfStyle surf(CGColor(static_cast<COLORREF>(RGB(1, 2, 3))), 4);
    CGTextStyle text;
    CGStencil stencil(static_cast<StencilFunction>(3), 9, 0xFF, static_cast<StencilOperation>(1),
                      static_cast<StencilOperation>(2), static_cast<StencilOperation>(3), 70000);
    CGMode mode;
    // The arguments are left, top, right, bottom, near and far, so top is 4 and bottom is 2 in
    // this box.
    CGRect box(1, 4, 3, 2, 5, 6);
    CGDomain domain;
    CGSphere sphere(CGPoint(1, 2, 3), 4);
    CGViewW2F w2f;
    CGViewF2P f2p;
    CGViewP2D p2d;
    CGViewTransform view;
    CGPalette palette;
    CGLight light;
    CGPointStyle point(5);
    CGTexture texture;
    // The sizes are part of the stored format, so a change in one of them means existing streams
    // no longer load. The box, for example, takes 4 bytes plus six doubles, 52 in total.
    struct Size {
        std::vector<BYTE> bytes;
        std::size_t size;
        const char* what;
    } sizes[] = {{Stored(line), 72, "CGLineStyle"},     {Stored(surf), 72, "CGSurfStyle"},
                 {Stored(text), 152, "CGTextStyle"},    {Stored(stencil), 30, "CGStencil"},
                 {Stored(mode), 12, "CGMode"},          {Stored(box), 52, "CGRect"},
                 {Stored(domain), 116, "CGDomain"},     {Stored(sphere), 40, "CGSphere"},
                 {Stored(w2f), 264, "CGViewW2F"},       {Stored(f2p), 244, "CGViewF2P"},
                 {Stored(p2d), 292, "CGViewP2D"},       {Stored(view), 2132, "CGViewTransform"},
                 {Stored(palette), 4, "CGPalette"},     {Stored(light), 4, "CGLight"},
                 {Stored(point), 4, "CGPointStyle"},    {Stored(texture), 4, "CGTexture"}};
    for (const Size& s : sizes) EXPECT_EQ(s.bytes.size(), s.size) << s.what;

    // The box writes bottom before top; the flag is not stored.
    std::vector<BYTE> expected(4, 0);
    // The stored order is left, right, bottom, top, near, far, which differs from the
    // constructor's order.
    for (double v : {1.0, 3.0, 2.0, 4.0, 5.0, 6.0}) {
        const auto* b = reinterpret_cast<const BYTE*>(&v);
        expected.insert(expected.end(), b, b + 8);
    }
    EXPECT_EQ(Stored(box), expected);
    CGRect back;
    // The flag is cleared first, so the 1 found afterwards shows that loading makes a box valid.
    back.SetValid(0);
    LoadInto(back, expected);
    EXPECT_TRUE(back == box);
    EXPECT_EQ(back.IsValid(), 1);

    // The stencil's clear flag keeps its low 16 bits.
    CGStencil s2;
    LoadInto(s2, Stored(stencil));
    // 70000 - 65536 = 4464.
    EXPECT_EQ(s2.GetClear(), 4464);
    EXPECT_EQ(s2.GetRefValue(), 9u);
    EXPECT_EQ(s2.GetMask(), 0xFFu);
    EXPECT_EQ(static_cast<int>(s2.GetOperPassZ()), 3);

    CGLineStyle l2;
    LoadInto(l2, Stored(line));
    EXPECT_TRUE(l2 == line);
    CGSurfStyle s3;
    LoadInto(s3, Stored(surf));
    EXPECT_TRUE(s3 == surf);

    CGTextStyle t2;
    // The values are set after the size was taken above. 0.3f has no exact binary form, so the
    // exact comparison below shows that the float passes through the archive unchanged.
    text.SetDeviation(0.3f);
    text.SetExtrusion(1.7f);
    LoadInto(t2, Stored(text));
    EXPECT_TRUE(t2 == text);
    EXPECT_EQ(t2.GetDeviation(), 0.3f);
    EXPECT_EQ(std::string(t2.GetLogFont().lfFaceName), "Arial");

    // The target begins with both styles while the stored sphere has none. Loading has to replace
    // the line style with null and not leave the old one in place.
    CGSphere s4(CGPoint(), 9, &line, &surf);
    LoadInto(s4, Stored(sphere));
    EXPECT_EQ(s4.GetRadius(), 4);
    EXPECT_EQ(s4.GetLineStyle(), nullptr);
    ExpectPoint(s4.GetCenter(), 1, 2, 3);

    // A view chain stored and loaded gives the same matrices.
    view.W2F().Define(CGPoint(1, 2, 3), 10, CGPoint(0.3, 0.2, 0.1), 0);
    view.F2P().Define(CGRect(-1, 1, 1, -1, 1, 100), CGRect(0, 100, 100, 0, 0, 1), 1);
    view.P2D().Define(CGRect(0, 100, 100, 0, 0, 1), CGRect(0, 0, 640, 480, 0, 0));
    // Apply computes the matrices from the three stages, so it must follow the Define calls and
    // come before storing.
    view.Apply();
    CGViewTransform loaded;
    LoadInto(loaded, Stored(view));
    for (int from = 1; from <= 3; ++from)
        for (int to = 1; to <= 3; ++to)
            EXPECT_EQ(std::memcmp(loaded.GetMatrix(from, to).m, view.GetMatrix(from, to).m, sizeof(CGMatrix::m)), 0);
    // The loaded stage counts as up to date, as its matrix came with the stream.
    EXPECT_EQ(loaded.W2F().IsModified(), 0);
}

// --- render attributes -----------------------------------------------------------------------

TEST(GlyptraStyles, Defaults) {
    CGSurfStyle surf;
    // A new surface style has no valid brush index. 0 is a real index and does not stand for
    // "none".
    EXPECT_FALSE(surf.IsBrushIndexValid());
    surf.SetBrushIndex(0);
    EXPECT_TRUE(surf.IsBrushIndexValid());
    CGTextStyle text;
    EXPECT_EQ(text.GetColor().GetColorRef(), RGB(255, 0, 0));
    // The height is kept in tenths of a point, so 120 is 12 points. FontHeightForDevice turns it
    // into device units.
    EXPECT_EQ(text.GetLogFont().lfHeight, 120);
    EXPECT_EQ(text.GetLogFont().lfPitchAndFamily, 0x20);
    EXPECT_EQ(text.GetAlignment(), 8);
    EXPECT_EQ(static_cast<int>(text.GetSizeUnits()), 3);
    CGTextStyle other;
    LOGFONT f = other.GetLogFont();
    // Two fonts that read the same can still compare unequal, because the comparison covers the
    // whole name buffer and not just the text before the zero. Leftover characters in the buffer
    // therefore matter.
    f.lfFaceName[20] = 'x';   // behind the terminating zero
    other.SetLogFont(f);
    EXPECT_FALSE(text == other);
    CGStencil st;
    EXPECT_EQ(static_cast<int>(st.GetFunction()), 7);
    EXPECT_EQ(st.GetRefValue(), 1u);
}

TEST(GlyptraStyles, PenWidthsAndFontHeights) {
    // Weight counts quarter points. 6 is 1.5 points, and 1.5 × 96 / 72 = 2 pixels. Weight 0 still
    // gives a pen of 1 pixel, and 3 at 600 dpi gives 6.25, cut to 6.
    EXPECT_EQ(CGLineStyle::PenWidth(96, 96, 6), 2);
    EXPECT_EQ(CGLineStyle::PenWidth(96, 96, 0), 1);
    EXPECT_EQ(CGLineStyle::PenWidth(600, 600, 3), 6);
    // The result is -(tenths × dpi / 720), rounded: 120 at 96 dpi gives -16, and 100 gives 13.33
    // and so -13. The negative sign asks the system for a character height, not a cell height. A
    // negative input comes out positive.
    struct Case {
        int tenths, dpi, height;
    } cases[] = {{120, 96, -16}, {100, 96, -13}, {90, 96, -12}, {75, 96, -10}, {15, 24, -1}, {45, 8, -1}, {-45, 8, 1}};
    // 15 × 24 / 720 = 0.5 and 45 × 8 / 720 = 0.5: halves go away from zero.
    for (const Case& c : cases) EXPECT_EQ(FontHeightForDevice(c.tenths, c.dpi), c.height) << c.tenths << " " << c.dpi;
}

TEST(GlyptraStyles, TheFontChooserTakesTheChosenSizeInTenths) {
    CGTextStyle text;
    // An empty answer stands for a cancelled chooser: Edit returns 0 and the height stays as it
    // was. An answer has to be queued before Edit, which opens the chooser.
    seam::QueueFont(std::nullopt);
    EXPECT_EQ(text.Edit(), 0);
    EXPECT_EQ(text.GetLogFont().lfHeight, 120);
    seam::QueueFont(seam::FontAnswer{"Courier", 100, false, false, RGB(0, 0, 255)});
    EXPECT_EQ(text.Edit(), 1);
    // The chooser's size is already in tenths of a point and is taken over unchanged.
    EXPECT_EQ(text.GetLogFont().lfHeight, 100);
    EXPECT_EQ(std::string(text.GetLogFont().lfFaceName), "Courier");
    EXPECT_EQ(text.GetColor().GetColorRef(), RGB(0, 0, 255));
}

TEST(GlyptraStyles, TheLineStyleDialog) {
    CGLineStyle style(CGColor(static_cast<COLORREF>(RGB(0, 128, 0))), 6, 0);
    // The function queued here runs once Edit opens its modal dialog, so it has to be queued
    // before Edit is called.
    mfc::test::QueueModal([](CWnd& w) {
        CString text;
        w.GetDlgItemText(IDC_LINE_WEIGHT, text);
        // The dialog shows points while the style holds quarter points: 6 / 4 = 1.5.
        EXPECT_EQ(std::stod(text.str()), 1.5);
        auto* patterns = static_cast<CComboBox*>(w.GetDlgItem(IDC_LINE_PATTERN));
        EXPECT_EQ(patterns->GetCount(), 1);
        EXPECT_TRUE(mfc::test::GrabToPng(w, Picture("line_style.png")));
        mfc::test::Type(w, IDC_LINE_WEIGHT, "2.3");
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(style.Edit(), 1);
    EXPECT_EQ(style.GetWeight(), 9);   // 2.3 × 4 = 9.2 truncated

    // The spin button steps a quarter point within 0..100; Cancel keeps the style.
    auto spin = [](CWnd& w, int delta) {
        NMUPDOWN n;
        n.hdr.idFrom = IDC_LINE_WEIGHT_SPIN;
        n.hdr.code = UDN_DELTAPOS;
        n.iDelta = delta;
        w.SendMessage(WM_NOTIFY, IDC_LINE_WEIGHT_SPIN, reinterpret_cast<LPARAM>(&n));
    };
    mfc::test::QueueModal([&](CWnd& w) {
        auto& dlg = static_cast<CLineStyleDlg&>(w);
        // The weight is 9 from the first dialog. One step up gives 10, and two steps down give 8.
        spin(w, -1);
        EXPECT_EQ(dlg.m_LineStyle.GetWeight(), 10);
        spin(w, 1);
        spin(w, 1);
        EXPECT_EQ(dlg.m_LineStyle.GetWeight(), 8);
        mfc::test::Type(w, IDC_LINE_WEIGHT, "100");
        // A delta of 0 makes the dialog read the typed text without a step: 100 points become 400
        // quarters, the upper limit.
        spin(w, 0);
        EXPECT_EQ(dlg.m_LineStyle.GetWeight(), 400);
        mfc::test::Type(w, IDC_LINE_WEIGHT, "0");
        // A downward step from 0 stays at 0 and does not go negative.
        spin(w, 1);
        EXPECT_EQ(dlg.m_LineStyle.GetWeight(), 0);
        // A weight out of range is refused and keeps the dialog open.
        mfc::test::Type(w, IDC_LINE_WEIGHT, "150");
        mfc::test::Click(w, IDOK);
        // The refusal shows a message, and the dialog is still there to receive the Cancel click.
        EXPECT_FALSE(seam::Texts().empty());
        mfc::test::Click(w, IDCANCEL);
    });
    // The dialog changed its own m_LineStyle several times, yet style still holds 9: the edits
    // reach the caller only on OK.
    EXPECT_EQ(style.Edit(), 0);
    EXPECT_EQ(style.GetWeight(), 9);

    // The colour chooser.
    mfc::test::QueueModal([](CWnd& w) {
        // The colour answer must be waiting before the click, because the click opens the chooser
        // at once.
        seam::QueueColor(RGB(200, 0, 0));
        mfc::test::Click(w, IDC_LINE_COLOR_CHOOSE);
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(style.Edit(), 1);
    EXPECT_EQ(style.GetColor().GetColorRef(), RGB(200, 0, 0));
}

// --- boxes, domains, spheres -----------------------------------------------------------------

TEST(GlyptraBoxes, UnionIntersectionAndEquality) {
    CGRect invalid;
    invalid.SetValid(0);
    CGRect a(0, 2, 2, 0, 0, 2);
    CGRect u = invalid;
    // An invalid box acts as the empty set in a union: the result is the other box, and it becomes
    // valid. The same holds with the operands exchanged.
    u |= a;
    EXPECT_TRUE(u == a);
    EXPECT_EQ(u.IsValid(), 1);
    CGRect v = a;
    v |= invalid;
    EXPECT_TRUE(v == a);
    CGRect touch = a;
    // The boxes share only the edge x = 2. That counts as an intersection, so the result is valid
    // although its width is 0.
    touch &= CGRect(2, 1, 3, 0, 0, 1);
    EXPECT_EQ(touch.IsValid(), 1);
    EXPECT_EQ(touch.GetWidth(), 0);
    CGRect apart = a;
    // Here a gap from 2 to 3 lies between the boxes, and the result is marked invalid.
    apart &= CGRect(3, 1, 4, 0, 0, 1);
    EXPECT_EQ(apart.IsValid(), 0);
    // Equality allows a small difference: 0.000005 passes and 0.00002 does not.
    EXPECT_TRUE(CGRect(0, 0, 1, 1, 0, 1) == CGRect(0.000005, 0, 1, 1, 0, 1));
    EXPECT_FALSE(CGRect(0, 0, 1, 1, 0, 1) == CGRect(0.00002, 0, 1, 1, 0, 1));
    // The valid flag takes no part in the comparison, so an invalid box can equal a valid one.
    // Check IsValid separately where it matters.
    EXPECT_TRUE(invalid == CGRect());
    // A box without width gives the ratio 1, not 0.
    EXPECT_EQ(CGRect(0, 1, 0, 0, 0, 0).GetAspectRatio(), 1.0);
}

TEST(GlyptraBoxes, BoxToBoxMatricesFitAndRegions) {
    const CGRect source(0, 10, 10, 0, 0, 1), target(100, 200, 200, 100, 5, 7);
    // target / source is the matrix that carries source onto target. In x and y, 0..10 goes to
    // 100..200, so the factor is 10 and the shift 100.
    const CGMatrix m = target / source;
    CGPoint p0(0, 0, 0), p1(10, 10, 0), pz(0, 0, 1);
    p0 *= m;
    p1 *= m;
    pz *= m;
    ExpectPoint(p0, 100, 100, 0);
    ExpectPoint(p1, 200, 200, 0);
    // The depth 0..1 goes to 5..7, a factor of 2. With the shift left out, z = 1 becomes 2 and not
    // 7.
    EXPECT_DOUBLE_EQ(pz.z, 2.0);   // scaled about 0, not shifted
    // A source without x extent maps x onto the target's first bound.
    CGPoint q(5, 5, 0);
    q *= target / CGRect(3, 10, 3, 0, 0, 1);
    EXPECT_DOUBLE_EQ(q.x, 100);

    CGRect box(0, 1, 2, 0, 0, 0);
    // The box is 2 wide and 1 high. Keeping that ratio, it grows to 10 by 5 and is centred
    // vertically, from 2.5 to 7.5.
    box.FitIn(CGRect(0, 10, 10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(box.left, 0);
    EXPECT_DOUBLE_EQ(box.right, 10);
    EXPECT_DOUBLE_EQ(box.bottom, 2.5);
    EXPECT_DOUBLE_EQ(box.top, 7.5);

    // Under the identity the default box's region is the square (0,0)-(1,1).
    CGRect unit;
    CGMatrix identity;
    CRgn region;
    ASSERT_TRUE(unit.CreateRegion(region, identity));
    RECT r;
    region.GetRgnBox(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 1);
    EXPECT_EQ(r.bottom, 1);
    // Coordinates are cut toward zero before the test, so 0.9 and -0.9 both become 0 and the point
    // hits a region that starts at 0.
    CGPoint hit(0.9, -0.9, 0);   // tested as (0, 0)
    EXPECT_EQ(unit.IsHit(hit, identity), 1);
    CGRect big(0, 0, 10, 10, 0, 0);
    CGPoint in(5, 5, 0), out(11, 5, 0);
    EXPECT_EQ(big.IsHit(in, identity), 1);
    EXPECT_EQ(big.IsHit(out, identity), 0);
    CRgn other;
    other.CreateRectRgn(5, 5, 20, 20);
    // The box reaches 10 and the region begins at 5, so they overlap between 5 and 10.
    EXPECT_EQ(big.Intersect(other, identity), 1);
    CRgn far;
    far.CreateRectRgn(50, 50, 60, 60);
    EXPECT_EQ(big.Intersect(far, identity), 0);
    // A singular matrix's inverse carries no box to the device: no region, no hit.
    CGMatrix singular;
    // Clearing the x factor of the identity flattens x, so the matrix has no inverse.
    singular.m[0] = 0;
    const CGMatrix broken = singular.Inverse();
    CGMatrix b = broken;
    EXPECT_EQ(big.IsHit(in, b), 0);
    CRgn none;
    EXPECT_FALSE(big.CreateRegion(none, b));
}

TEST(GlyptraBoxes, DomainsAndSpheres) {
    CGDomain unit;
    EXPECT_DOUBLE_EQ(unit.GetHeight(), 1);
    EXPECT_DOUBLE_EQ(unit.GetDepth(), 1);
    const CGDomain fromBox(CGRect(0, 3, 2, 0, 0, 4));
    // For a domain made from a box, B1 is the corner reached along y: left, top and near, here (0,
    // 3, 0).
    ExpectPoint(fromBox.GetB1(), 0, 3, 0);
    const CGMatrix self = unit / unit;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(self.m[i], CGMatrix().m[i], 1e-12);
    // The last corner coincides with the origin, so the domain has no depth and cannot be
    // inverted. The quotient is then exactly the identity.
    const CGDomain flat(CGPoint(0, 0, 0), CGPoint(1, 0, 0), CGPoint(0, 1, 0), CGPoint(0, 0, 0));
    const CGMatrix fromFlat = unit / flat;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(fromFlat.m[i], CGMatrix().m[i]);
    // A general mapping sends each source corner onto the target's.
    const CGDomain src(CGPoint(1, 1, 1), CGPoint(3, 1, 2), CGPoint(1, 4, 1), CGPoint(0, 1, 5));
    const CGDomain dst(CGPoint(-2, 0, 1), CGPoint(0, 5, 1), CGPoint(3, 3, 3), CGPoint(1, -1, 0));
    const CGMatrix map = dst / src;
    // The eight corners are sums of the origin and some of the three edges, so this also covers
    // corners that were not given to the constructor.
    for (int i = 0; i < 8; ++i) {
        CGPoint c = src.Corner(i);
        c *= map;
        EXPECT_TRUE(c == dst.Corner(i)) << i;
    }
    // Only the x and y edges keep a length, 2 and 3; with a z component of 0 the third edge
    // shrinks to the origin.
    const CGDomain proj = unit.Projection(CGPoint(2, 3, 0));
    ExpectPoint(proj.GetB0(), 2, 0, 0);
    ExpectPoint(proj.GetB1(), 0, 3, 0);
    ExpectPoint(proj.GetB2(), 0, 0, 0);
    const CGRect bb = src.GetBoundBox();
    EXPECT_DOUBLE_EQ(bb.left, 0);
    // None of the four given points reaches z = 6. The corner that adds the first and third edges
    // does, with 1 + 1 + 4.
    EXPECT_DOUBLE_EQ(bb.far_, 6);
    // The second domain begins at x = 1, where the first ends. Touching counts as intersecting, as
    // it does for boxes.
    EXPECT_EQ(unit.IsDomainIntersect(CGDomain(CGPoint(1, 0, 0), CGPoint(2, 0, 0), CGPoint(1, 1, 0), CGPoint(1, 0, 1))), 1);
    EXPECT_EQ(unit.IsDomainIntersect(CGDomain(CGPoint(3, 0, 0), CGPoint(4, 0, 0), CGPoint(3, 1, 0), CGPoint(3, 0, 1))), 0);
    CGMatrix scale;
    // The unit domain covers 0 to 10 in x and y on the device, so x = 5 lies inside and x = 15
    // outside.
    scale.m[0] = scale.m[5] = 10;
    CGPoint inside(5, 5, 0), outside(15, 5, 0);
    EXPECT_EQ(unit.IsHit(inside, scale), 1);
    EXPECT_EQ(unit.IsHit(outside, scale), 0);

    CGLineStyle line(CGColor(), 3, 1);
    CGSurfStyle surf(CGColor(), 2);
    // The original is created on the heap so that it can be deleted while its copy lives on. The
    // copy must own separate styles, or the weight read after the delete would touch freed memory.
    auto* a = new CGSphere(CGPoint(1, 1, 1), 2, &line, &surf);
    CGSphere b(*a);
    EXPECT_NE(b.GetLineStyle(), a->GetLineStyle());
    EXPECT_TRUE(*b.GetLineStyle() == *a->GetLineStyle());
    delete a;
    EXPECT_EQ(b.GetLineStyle()->GetWeight(), 3);
    // Self-assignment must not release the styles before copying them.
    b = b;   // its own styles stay valid
    EXPECT_EQ(b.GetSurfStyle()->GetBrushIndex(), 2);
}

// --- the view chain ----------------------------------------------------------------------------

TEST(GlyptraView, CameraAngles) {
    CGViewW2F v;
    // This form gives the look-at point, the eye's distance and the view angles. With zero angles
    // the eye lies on the z axis, here at z = 10.
    v.Define(CGPoint(0, 0, 0), 10, CGPoint(0, 0, 0), 0);
    v.ComputeMatrix();
    ExpectPoint(v.GetEyePosition(), 0, 0, 10);
    ExpectPoint(v.GetUpVector(), 0, 1, 0);
    CGPoint origin(0, 0, 0), eye(0, 0, 10);
    origin *= v.GetStageMatrix();
    eye *= v.GetStageMatrix();
    // The stage matrix puts the eye at the origin looking down negative z, so the look-at point
    // ends 10 units in front of it.
    ExpectPoint(origin, 0, 0, -10);
    ExpectPoint(eye, 0, 0, 0);
    // The x angle tilts the eye away from the z axis: at a right angle it lies 4 along y from the
    // look-at point, at (1, 5, 1). The z angle then turns it toward x, which gives (5, 1, 1)
    // below.
    v.Define(CGPoint(1, 1, 1), 4, CGPoint(M_PI / 2, 0, 0), 0);
    ExpectPoint(v.GetEyePosition(), 1, 5, 1, 1e-9);
    v.Define(CGPoint(1, 1, 1), 4, CGPoint(M_PI / 2, 0, M_PI / 2), 0);
    ExpectPoint(v.GetEyePosition(), 5, 1, 1, 1e-9);

    CGViewW2F c;
    c.Define(CGPoint(0, 0, 0), CGPoint(0, 0, 5), CGVector(0, 1, 0));
    c.SetViewAngle(CGPoint(0.4, 0, 0.3));
    c.Define(CGPoint(0, 0, 0), CGPoint(0, 0, 5), CGVector(0, 1, 0));
    c.ComputeViewAngle();
    EXPECT_EQ(c.GetViewAngle().x, 0);
    // Seen from straight above the look-at point, the eye's offset has no direction in the xy
    // plane. The z angle cannot be derived, so the 0.3 set earlier stays.
    EXPECT_EQ(c.GetViewAngle().z, 0.3);   // kept
    c.Define(CGPoint(0, 0, 0), CGPoint(3, 4, 0), CGVector(0, 0, 1));
    c.ComputeViewAngle();
    EXPECT_EQ(c.GetViewAngle().x, kGHalfPi);
    // The z angle is measured from y toward x, so an offset of (3, 4) gives atan(3 / 4).
    EXPECT_DOUBLE_EQ(c.GetViewAngle().z, std::atan(0.75));
    // GAngle takes x and y and returns an angle counted from 0 upwards, so the negative y axis is
    // 3π/2 and not -π/2. The case (0, 0) has no direction and gives 0.
    EXPECT_EQ(GAngle(-1, 0), kGPi);
    EXPECT_EQ(GAngle(0, -2), kGThreeHalvesPi);
    EXPECT_EQ(GAngle(0, 0), 0.0);

    CGViewW2F m;
    m.Define(CGPoint(0, 0, 0), 10, CGPoint(0.5, 0, 0.2), 0);
    const CGPoint angles = m.GetViewAngle();
    // With the second argument 1 the eye moves along with the look-at point, so offset, distance
    // and angles stay the same.
    m.SetLookAtPoint(CGPoint(1, 2, 3), 1);
    ExpectPoint(m.GetEyePosition() - m.GetLookAtPoint(), 10 * std::sin(0.5) * std::sin(0.2),
                10 * std::sin(0.5) * std::cos(0.2), 10 * std::cos(0.5), 1e-9);
    EXPECT_EQ(m.GetEyeDistance(), 10);
    EXPECT_TRUE(m.GetViewAngle() == angles);
    const CGPoint eyeBefore = m.GetEyePosition();
    // With 0 the eye stays where it is and the distance is worked out anew. As the look-at point
    // is the origin, it equals the length of the eye's position.
    m.SetLookAtPoint(CGPoint(0, 0, 0), 0);
    EXPECT_TRUE(m.GetEyePosition() == eyeBefore);
    EXPECT_NEAR(m.GetEyeDistance(), eyeBefore.Magnitude(), 1e-12);
    const CGPoint look = m.GetLookAtPoint();
    // 1 keeps the look-at point and moves the eye. The call with 0 below keeps the eye instead.
    m.SetEyeDistance(3, 1);
    EXPECT_TRUE(m.GetLookAtPoint() == look);
    const CGPoint eye2 = m.GetEyePosition();
    m.SetEyeDistance(5, 0);
    EXPECT_TRUE(m.GetEyePosition() == eye2);
    m.ComputeMatrix();
    m.Translate(CGVector(0, 0, 2));
    // The distance of 5 grows by the 2 units moved along z. The stage still counts as unmodified
    // after the translation.
    EXPECT_EQ(m.GetEyeDistance(), 7);
    EXPECT_EQ(m.IsModified(), 0);
}

TEST(GlyptraView, ProjectionsAndTheChain) {
    const CGRect cube(-1, 1, 1, -1, 1, -1);
    CGViewF2P ortho;
    // The last argument selects the projection: 0 is parallel and 1 is perspective, as in the next
    // block. Here depth -1 goes to -1 and depth -3 to 1.
    ortho.Define(CGRect(-1, 1, 1, -1, 1, 3), cube, 0);
    ortho.ComputeMatrix();
    CGPoint a(0, 0, -1), b(0, 0, -3);
    a *= ortho.GetStageMatrix();
    b *= ortho.GetStageMatrix();
    EXPECT_NEAR(a.z, -1, 1e-12);
    EXPECT_NEAR(b.z, 1, 1e-12);
    CGViewF2P persp;
    persp.Define(CGRect(-1, 1, 1, -1, 1, 3), cube, 1);
    persp.ComputeMatrix();
    CGPoint c(0.5, 0, 1), d(0.5, 0, 3);
    c *= persp.GetStageMatrix();
    d *= persp.GetStageMatrix();
    ExpectPoint(c, 0.5, 0, 1, 1e-12);
    // At three times the depth x shrinks to a third, which the parallel form would not do. The
    // near plane goes to 1 and the far plane to -1.
    ExpectPoint(d, 0.5 / 3, 0, -1, 1e-12);
    CGViewF2P other;
    // 2 is neither of the two projections. The matrix stays the identity, and the stage still
    // counts as computed.
    other.Define(CGRect(), cube, 2);
    other.ComputeMatrix();
    EXPECT_EQ(other.IsModified(), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(other.GetStageMatrix().m[i], CGMatrix().m[i]);

    CGViewP2D p2d;
    p2d.Define(CGRect(0, 1, 1, 0, 0, 1), CGRect(0, 0, 640, 480, 0, 0));
    // Define also sets the clip box, which begins as the whole device box.
    EXPECT_TRUE(p2d.GetClip() == CGRect(0, 0, 640, 480, 0, 0));

    CGViewTransform t;
    // Levels count down from the world, 3, through the page, 2, to the device, 1. GetMatrix(from,
    // to) gives the step between two of them, and without arguments it goes from the input level
    // to the device.
    EXPECT_EQ(t.GetInputLevel(), 3);
    t.W2F().Define(CGPoint(0, 0, 0), 10, CGPoint(0.3, 0.1, 0.2), 0);
    t.F2P().Define(CGRect(-1, 1, 1, -1, 1, 100), CGRect(0, 100, 100, 0, 0, 1), 1);
    t.P2D().Define(CGRect(0, 100, 100, 0, 0, 1), CGRect(0, 0, 640, 480, 0, 1));
    t.Apply();
    for (int l = 1; l <= 3; ++l)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(t.GetMatrix(l, l).m[i], CGMatrix().m[i]);
    // World to device equals world to page then page to device, and the
    // inverse brings a device point back.
    CGPoint w(0.3, -0.2, 0.1);
    CGPoint viaPage = w;
    viaPage *= t.GetMatrix(3, 2);
    viaPage *= t.GetMatrix(2, 1);
    CGPoint direct = w;
    direct *= t.GetMatrix();
    ExpectPoint(direct, viaPage.x, viaPage.y, viaPage.z, 1e-9);
    CGPoint back = direct;
    back *= t.GetMatrix(1, 3);
    ExpectPoint(back, w.x, w.y, w.z, 1e-9);
    const CGMatrix before = t.GetMatrix();
    t.SetInputLevel(3);   // the same level: nothing changes
    t.SetInputLevel(0);   // outside 1..3: nothing changes
    EXPECT_EQ(t.GetInputLevel(), 3);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.GetMatrix().m[i], before.m[i]);
    // Levels outside 1 to 3 give the identity.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.GetMatrix(0, 4).m[i], CGMatrix().m[i]);
    t.SetInputLevel(2);
    // With the page as input level, the default matrix covers only the last step.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.GetMatrix().m[i], t.GetMatrix(2, 1).m[i]);
    const CGViewTransform copy(t);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(copy.GetMatrix(3, 1).m[i], CGMatrix().m[i]);   // the table is not copied
}

// --- the graphics system ---------------------------------------------------------------------------

TEST(GlyptraSystem, SetUpAndState) {
    CGlyptra g;
    // A height of 0 must not lead to a division by zero; it counts as 1, so the ratio is 640.
    g.SetAspectRatio(640, 0);
    EXPECT_EQ(g.GetAspectRatio(), 640.0);
    g.ChangeSize(3, 4);
    EXPECT_EQ(g.GetAspectRatio(), 0.75);
    // The angle is measured from the axis to the upper edge: top = near × tan 45° = 1, and right =
    // top × the ratio of 2.
    const CGRect f = g.CalcFrustum(45, 2, 1, 100);
    EXPECT_NEAR(f.left, -2, 1e-6);
    EXPECT_NEAR(f.top, 1, 1e-6);
    EXPECT_NEAR(f.right, 2, 1e-6);
    EXPECT_NEAR(f.bottom, -1, 1e-6);
    EXPECT_EQ(f.near_, 1);
    EXPECT_EQ(f.far_, 100);
    g.Create(CGSphere(CGPoint(1, 2, 3), 7), 1.5);
    // The eye is placed at twice the sphere's radius.
    EXPECT_EQ(g.GetViewTransform()->W2F().GetEyeDistance(), 14);
    EXPECT_EQ(g.GetViewTransform()->W2F().GetRotationOrder(), 57);
    // Twice atan(7 / 14) is 53.13 degrees. Its tangent, 1.3333, is the frustum's top below, and
    // multiplied by the ratio of 1.5 it gives the right bound of 2.
    EXPECT_NEAR(g.FrustumAngle(CGSphere(CGPoint(), 7)), 53.1301, 1e-4);
    const CGRect fr = g.GetViewTransform()->F2P().GetFrustum();
    EXPECT_NEAR(fr.top, 1.3333, 1e-4);
    EXPECT_NEAR(fr.bottom, -1.3333, 1e-4);
    EXPECT_NEAR(fr.right, 2.0, 1e-4);
    EXPECT_EQ(fr.far_, 10000.0);

    CGMacro macro;
    CGLineStyle line(CGColor(static_cast<COLORREF>(RGB(9, 9, 9))), 5, 0);
    CGMode mode(static_cast<PixModeType>(2), static_cast<VecModeType>(1));
    macro.Add(&line);
    macro.Add(&mode);
    // Adding to the macro does not touch g; Put applies the collected attributes in one go.
    macro.Put(&g);
    EXPECT_TRUE(g.GetLineStyle() == line);
    EXPECT_EQ(static_cast<int>(g.GetCurrentMode().GetPixMode()), 2);
    // No device context is attached, so the resolution falls back to 1 and the capability to 0.
    EXPECT_EQ(g.GetResolution(7).x, 1.0);
    EXPECT_EQ(g.GetCaps(3), 0);
    EXPECT_EQ(g.GetDC(), nullptr);

    const CGViewTransform viewBefore = *g.GetViewTransform();
    // A null box means no clipping, so no region may exist afterwards.
    g.SetClipRegion(nullptr);
    EXPECT_FALSE(g.GetClipRegion()->IsCreated());
    CGRect clip(0.5, 10.9, 20.2, 2.1, 0, 0);
    g.SetClipRegion(&clip);   // under the identity: truncated and ordered
    ASSERT_TRUE(g.GetClipRegion()->IsCreated());
    RECT r;
    g.GetClipRegion()->GetRgnBox(&r);
    // 0.5, 10.9, 20.2 and 2.1 are cut to 0, 10, 20 and 2. The top then lies below the bottom, and
    // the two are exchanged to form a region from 2 to 10.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 10);
    // The clip box is also handed on to the view's last stage, in its truncated and ordered form.
    EXPECT_TRUE(g.GetViewTransform()->P2D().GetClip() == CGRect(0, 2, 20, 10, 0, 0));
    (void)viewBefore;
}

// --- device capabilities ----------------------------------------------------------------------------

TEST(GlyptraDeviceCaps, ResolutionsStretchAndScale) {
    CUtil_DeviceCaps caps;
    // 2100 pixels over 210 mm are 10 per mm. Times 25.4 that is 254 per inch, and times 1000 it is
    // 10000 per metre.
    caps.SetDeviceCaps(2100, 2970, 210, 297);
    EXPECT_DOUBLE_EQ(caps.GetHPP_mm(), 10);
    EXPECT_DOUBLE_EQ(caps.GetVPP_mm(), 10);
    EXPECT_DOUBLE_EQ(caps.GetHPP_in(), 254);
    EXPECT_DOUBLE_EQ(caps.GetHPP_m(), 10000);
    EXPECT_NEAR(caps.GetHSize_in(), 8.2677, 1e-4);
    EXPECT_NEAR(caps.GetVSize_in(), 11.6929, 1e-4);
    // The scale divides the pixels per metre: 10000 / 0.5 = 20000.
    EXPECT_DOUBLE_EQ(caps.GetHScaleFactor_Print(0.5), 20000);
    // Stretching halves the pixel counts and with them the resolutions. The physical size stays at
    // 210 mm, so a later call would work on the already reduced values.
    caps.ApplyStretchFactor(0.5);
    EXPECT_DOUBLE_EQ(caps.GetHSize_px(), 1050);
    EXPECT_DOUBLE_EQ(caps.GetVSize_px(), 1485);
    EXPECT_DOUBLE_EQ(caps.GetHPP_mm(), 5);
    EXPECT_DOUBLE_EQ(caps.GetHPP_in(), 127);
    EXPECT_DOUBLE_EQ(caps.GetHPP_m(), 5000);
    EXPECT_DOUBLE_EQ(caps.GetHSize_mm(), 210);

    CDC screen;   // fixed for tests: 1280 × 1024 pixels, 338 × 270 mm
    CUtil_DeviceCaps fromScreen(&screen, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(fromScreen.GetHSize_px(), 1280);
    EXPECT_DOUBLE_EQ(fromScreen.GetHPP_mm(), 1280.0 / 338);
}
