// Mouse hits on a document's tree, drag handles and the nodes' context
// menus. The document draws at page level (2); the mouse reports device
// points (level 1), two pixels to the page's unit.
#include "glyptra/GDocument.h"
#include "glyptra/GHandle.h"
#include "glyptra/GObject.h"
#include "glyptra/GResources.h"
#include "glyptra/Glyptra.h"

#include "mfc/dc.h"
#include "mfc/seam.h"
#include "mfc/sheet.h"
#include "mfc/testkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace mfc;

namespace {

constexpr int kDevice = 1, kPage = 2;

class RecordingDocument : public CGDocument {
public:
    void UpdateViews(long hint, CObject*) override { hints.push_back(hint); }
    std::vector<long> hints;
};

// A shape whose handles are 1 (the whole shape) and 2 (its right-top
// corner); it records what reaches it and may refuse drag steps.
class Shape : public CGDObject {
public:
    Shape(unsigned id, const CGRect& box, bool handles = true) : CGDObject(id, nullptr, 0, 0), handles_(handles) {
        SetBoundBox(box);
    }
    void CreateHandles() override {
        if (!handles_) return;
        const CGRect b = GetBoundBox();
        AddHandle(new CGHandle(1, this, "arrow", b.GetCenter(), 4));
        AddHandle(new CGHandle(2, this, "cross", CGPoint(b.right, b.top, 0), 4));
    }
    void HandleEvent(CGHandle* h, int event, unsigned flags) override {
        events.emplace_back(h ? static_cast<int>(h->GetID()) : 0, event);
        if (event == 7 && h) {
            h->ValidateMove(refuse ? 0 : 1);
            if (!refuse) steps.push_back(h->GetDeltaPos());
        }
        CGDObject::HandleEvent(h, event, flags);
    }
    int ProcessMenu(unsigned command, LPARAM param) override {
        menus.emplace_back(command, param);
        return CGDObject::ProcessMenu(command, param);
    }
    void ExportPropPages(CGDPropSheet* sheet) override { sheet->AddPage(new CGDPropPage(IDD_DISTRIBUTOR_LIN, 0)); }
    int UpdatePropPages(CGDPropSheet*, int direction) override { return direction == 0 ? 1 : 0; }
    std::vector<std::pair<int, int>> events;
    std::vector<std::pair<unsigned, LPARAM>> menus;
    std::vector<CGPoint> steps;
    bool refuse = false;

private:
    bool handles_;
};

class RecordingLayer : public CGDLayer {
public:
    RecordingLayer(CGDocument* doc, unsigned id) : CGDLayer(doc, "Layer", id, 0, 1, 0, 0) {}
    int ProcessMenu(unsigned command, LPARAM param) override {
        menus.emplace_back(command, param);
        return CGDLayer::ProcessMenu(command, param);
    }
    std::vector<std::pair<unsigned, LPARAM>> menus;
};

class Squares : public CGlyptra {
public:
    void Put(const CHandleSquare& s) override {
        squares.push_back(s);
        levels.push_back(GetViewTransform()->GetInputLevel());
    }
    using CGlyptra::Put;
    std::vector<CHandleSquare> squares;
    std::vector<int> levels;
};

// Page (0..100) onto device (0..200) in both axes.
void PageTwiceDevice(CGlyptra& g) {
    CGViewTransform* view = g.GetViewTransform();
    view->P2D().Define(CGRect(0, 100, 100, 0, 0, 1), CGRect(0, 200, 200, 0, 0, 1));
    view->Apply();
}

// A page box from left/bottom to right/top.
CGRect Box(double l, double b, double r, double t) { return CGRect(l, t, r, b, 0, 1); }

struct Scene {
    Scene() {
        PageTwiceDevice(g);
        doc.SetDrawLevel(kPage);
        doc.SetID(5);
        doc.AddObject(layer);
        layer->AddObject(a);
        layer->AddObject(b);
    }
    int Hit(double x, double y, int event, unsigned flags = 0) {
        return doc.ProcessHit(CGPoint(x, y, 0), kDevice, &g, event, flags);
    }
    Squares g;
    RecordingDocument doc;
    RecordingLayer* layer = new RecordingLayer(&doc, 1);
    Shape* a = new Shape(1, Box(10, 10, 30, 30), false);   // device 20..60
    Shape* b = new Shape(2, Box(20, 20, 40, 40), false);   // device 40..80
};

} // namespace

TEST(GlyptraHits, TheTopmostChildTakesTheHitAndLayersAreNeverHit) {
    Scene s;
    EXPECT_EQ(s.Hit(50, 50, 1), 1);   // where both overlap: the one added last
    EXPECT_TRUE(s.b->IsActive());
    EXPECT_FALSE(s.a->IsActive());
    EXPECT_EQ(s.doc.GetActiveObject(1), s.b);
    EXPECT_EQ(s.Hit(25, 25, 1), 1);
    EXPECT_TRUE(s.a->IsActive());
    EXPECT_FALSE(s.b->IsActive());
    // Empty space: nothing takes the press and the active node lets go.
    EXPECT_EQ(s.Hit(150, 150, 1), 0);
    EXPECT_FALSE(s.a->IsActive());
    EXPECT_EQ(s.layer->GetActiveObject(), nullptr);
    // The layer is not hit even inside its box.
    CGMatrix identity;
    EXPECT_EQ(s.layer->IsHit(CGPoint(25, 25, 0), identity), 0);
    EXPECT_EQ(s.a->IsHit(CGPoint(25, 25, 0), identity), 1);

    // An active layer without an active child takes a right-button release
    // over its empty space into its own menu.
    s.doc.SetActiveObject(1u);
    ASSERT_TRUE(s.layer->IsActive());
    mfc::test::QueueMenuChoice(77);
    EXPECT_EQ(s.Hit(150, 150, 4), 1);
    ASSERT_EQ(s.layer->menus.size(), 1u);
    EXPECT_EQ(s.layer->menus[0], (std::pair<unsigned, LPARAM>(77, 0)));
}

TEST(GlyptraHits, RightButtonMenusReachTheNodeAndItsAncestors) {
    Scene s;
    // A release over an active node without handles: handle number 0.
    EXPECT_EQ(s.Hit(25, 25, 3), 1);
    mfc::test::QueueMenuChoice(77);
    EXPECT_EQ(s.Hit(25, 25, 4), 1);
    ASSERT_EQ(s.a->menus.size(), 1u);
    EXPECT_EQ(s.a->menus[0], (std::pair<unsigned, LPARAM>(77, 0)));
    // A dismissed menu reaches nobody.
    mfc::test::QueueMenuChoice(0);
    EXPECT_EQ(s.Hit(25, 25, 4), 1);
    EXPECT_EQ(s.a->menus.size(), 1u);
    // "Delete": the document deletes the node and updates its views.
    mfc::test::QueueMenuChoice(10);
    EXPECT_EQ(s.Hit(25, 25, 4), 1);
    EXPECT_EQ(s.layer->GetObjectCount(), 1);
    EXPECT_EQ(s.layer->GetObject(1u), nullptr);
    EXPECT_EQ(s.doc.hints.back(), 0);

    // The menu of a node two levels below another node, and the document's
    // entries at the end of a node's menu inside a layer.
    CGDObject grand;
    auto* parent = new Shape(1, Box(0, 0, 1, 1));
    auto* child = new Shape(2, Box(0, 0, 1, 1));
    grand.AddObject(parent);
    parent->AddObject(child);
    CMenu menu;
    menu.CreatePopupMenu();
    child->ComposeMenu(&menu, 0);
    std::vector<std::pair<UINT_PTR, std::string>> items;
    for (const auto& i : menu.Items()) items.emplace_back(i.id, (i.flags & MF_SEPARATOR) ? "-" : i.text.str());
    const std::vector<std::pair<UINT_PTR, std::string>> expected = {{10, "Delete"},
                                                                    {0, "-"},
                                                                    {11, "Unknown object Properties"},
                                                                    {4107, "Unknown object Properties"},
                                                                    {8203, "Unknown object Properties"}};
    EXPECT_EQ(items, expected);
    struct Grand : CGDObject {
        int ProcessMenu(unsigned c, LPARAM p) override {
            got = c;
            return CGDObject::ProcessMenu(c, p);
        }
        void ExportPropPages(CGDPropSheet* sheet) override { sheet->AddPage(new CGDPropPage(IDD_DISTRIBUTOR_LIN, 0)); }
        unsigned got = 0;
    };
    Grand g2;
    auto* p2 = new Shape(1, Box(0, 0, 1, 1));
    auto* c2 = new Shape(2, Box(0, 0, 1, 1));
    g2.AddObject(p2);
    p2->AddObject(c2);
    // 8203 reaches the grandparent as 11, which opens its properties.
    bool shown = false;
    mfc::test::QueueModal([&](CWnd& w) {
        shown = true;
        EXPECT_EQ(static_cast<CPropertySheet&>(w).GetPageCount(), 1);
        mfc::test::Click(w, IDCANCEL);
    });
    EXPECT_EQ(c2->ProcessMenu(8203, 3), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(g2.got, 11u);
    EXPECT_EQ(p2->menus[0], (std::pair<unsigned, LPARAM>(4107, 3)));

    // Without a parent a command of 4096 or more reaches nobody.
    EXPECT_EQ(grand.ProcessMenu(4107, 0), 0);
    // A node whose tree holder has a document offers no properties item.
    CMenu menu2;
    menu2.CreatePopupMenu();
    child->EnableDelete(0);
    int someDocument = 0;
    child->CGDTreeHolder::SetDocument(&someDocument);
    parent->CGDTreeHolder::SetDocument(&someDocument);
    child->ComposeMenu(&menu2, 0);
    ASSERT_EQ(menu2.GetMenuItemCount(), 1u);
    EXPECT_EQ(menu2.GetMenuItemID(0), 8203u);

    // A node in a layer ends its menu with the document's entries.
    CMenu menu3;
    menu3.CreatePopupMenu();
    Scene t;
    t.b->ComposeMenu(&menu3, 0);
    std::vector<UINT_PTR> ids;
    for (const auto& i : menu3.Items()) ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{10, 0, 11, 4107, 8212, 8213, 0, 8214}));
}

TEST(GlyptraHits, DraggingAHandleStepsInModelUnitsAndTheNodeMayRefuse) {
    Squares g;
    PageTwiceDevice(g);
    RecordingDocument doc;
    doc.SetDrawLevel(kPage);
    auto* shape = new Shape(1, Box(10, 10, 30, 30));   // corner handle at device (60, 60)
    doc.AddObject(shape);
    auto hit = [&](double x, double y, int event, unsigned flags = 0) {
        return doc.ProcessHit(CGPoint(x, y, 0), kDevice, &g, event, flags);
    };
    // The press activates the shape, which makes its handles; the corner's
    // square is under the pointer.
    EXPECT_EQ(hit(59, 59, 1, 1), 1);
    ASSERT_EQ(shape->GetHandleCount(), 2);
    CGHandle* corner = shape->GetHandle(2ul);
    ASSERT_TRUE(corner);
    EXPECT_EQ(shape->GetActiveHandle(), corner);
    EXPECT_TRUE(corner->IsActive());
    EXPECT_EQ(shape->events.back(), std::make_pair(2, 1));
    // Moving with the left button held drags it even far off its square:
    // 42 device pixels are 21 page units (the grab offset is kept).
    EXPECT_EQ(hit(100, 100, 7, 1), 1);
    ASSERT_EQ(shape->steps.size(), 1u);
    EXPECT_DOUBLE_EQ(shape->steps[0].x, 20.5);
    EXPECT_DOUBLE_EQ(corner->GetCurrPos().x, 50.5);
    // A refused step returns to the accepted position ...
    shape->refuse = true;
    EXPECT_EQ(hit(130, 130, 7, 1), 1);
    EXPECT_DOUBLE_EQ(corner->GetCurrPos().x, 50.5);
    // ... and the next one is measured from the last accepted pointer.
    shape->refuse = false;
    EXPECT_EQ(hit(110, 110, 7, 1), 1);
    EXPECT_DOUBLE_EQ(shape->steps.back().x, 5);
    EXPECT_DOUBLE_EQ(shape->steps.back().y, 5);
    // Without the left button a move drags nothing.
    const std::size_t before = shape->events.size();
    EXPECT_EQ(hit(140, 140, 7, 0), 1);
    EXPECT_EQ(shape->events.size(), before);
    // The release ends the drag; a second DeActivate does not call the node.
    EXPECT_EQ(hit(110, 110, 2), 1);
    EXPECT_FALSE(corner->IsActive());
    EXPECT_EQ(shape->GetActiveHandle(), nullptr);
    EXPECT_EQ(shape->events.back(), std::make_pair(2, 2));
    const std::size_t ended = shape->events.size();
    corner->DeActivate(CGPoint(0, 0, 0), 0);
    EXPECT_EQ(shape->events.size(), ended);
    // The handle's own position is the node's business.
    EXPECT_DOUBLE_EQ(corner->GetPosition().x, 30);

    // A double click on handle 1 (anywhere on the shape) opens its
    // properties; a change reaches the document as hint 102.
    mfc::test::QueueModal([](CWnd& w) { mfc::test::Click(w, IDOK); });
    doc.hints.clear();
    EXPECT_EQ(hit(30, 30, 5), 1);
    EXPECT_EQ(mfc::test::PendingModals(), 0u);
    ASSERT_FALSE(doc.hints.empty());
    EXPECT_EQ(doc.hints.back(), 102);
    // A double click on another handle does nothing in the base node (no
    // dialog is queued: one shown would throw).
    EXPECT_EQ(hit(60, 60, 5), 1);
    EXPECT_EQ(shape->events.back(), std::make_pair(2, 5));

    // The handle form answers the handle the node itself took the event on.
    CGHandle* taken = nullptr;
    EXPECT_EQ(shape->ProcessHit(CGPoint(60, 60, 0), kDevice, &g, 1, taken, 1), 1);
    EXPECT_EQ(taken, corner);
    EXPECT_EQ(shape->ProcessHit(CGPoint(64, 64, 0), kDevice, &g, 7, taken, 1), 1);
    EXPECT_EQ(taken, corner);
    EXPECT_DOUBLE_EQ(shape->steps.back().x, 2);
    // Off every handle a move is not taken there; a release is never taken.
    EXPECT_EQ(shape->ProcessHit(CGPoint(150, 150, 0), kDevice, &g, 7, taken, 1), 0);
    EXPECT_EQ(taken, nullptr);
    EXPECT_EQ(shape->ProcessHit(CGPoint(64, 64, 0), kDevice, &g, 2, taken, 0), 0);
    EXPECT_FALSE(corner->IsActive());
}

TEST(GlyptraHits, HandleSquaresAndDrawing) {
    CGDObject node;
    node.SetBoundBox(Box(0, 0, 200, 200));
    CGHandle h(3, &node, "cross", CGPoint(100, 50, 0), 4);
    EXPECT_EQ(h.GetTolerance(), 6);
    const CGMatrix identity;
    struct Case {
        int x, y, hit;
    };
    for (const Case& c : {Case{94, 44, 1}, Case{105, 55, 1}, Case{106, 50, 0}, Case{100, 56, 0}, Case{93, 50, 0}}) {
        EXPECT_EQ(h.IsHit(CPoint(c.x, c.y), identity), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(h.IsHit(CGPoint(c.x + 0.9, c.y + 0.9, 0), identity), c.hit) << c.x << "," << c.y;
    }
    EXPECT_EQ(h.GetDevicePosition(), CPoint(100, 50));
    // Handle 1 is hit wherever its node is (model point), but only on its
    // square at a device point.
    CGHandle whole(1, &node, "arrow", CGPoint(100, 50, 0), 4);
    EXPECT_EQ(whole.IsHit(CGPoint(190, 190, 0), identity), 1);
    EXPECT_EQ(whole.IsHit(CGPoint(250, 190, 0), identity), 0);
    EXPECT_EQ(whole.IsHit(CPoint(190, 190), identity), 0);
    // A singular matrix puts the handle nowhere.
    CGMatrix nan;
    nan(0, 0) = std::nan("");
    EXPECT_EQ(h.IsHit(CPoint(100, 50), nan), 0);
    h.SetIsSelected(2);
    h.ToggleSelection();
    EXPECT_EQ(h.GetIsSelected(), 0);
    h.ToggleSelection();
    EXPECT_EQ(h.GetIsSelected(), 1);
    CHandleSquare square;
    EXPECT_EQ(square.GetDim(), 4);
    EXPECT_EQ(square.GetSelDim(), 0);

    // Drawing: only in mode 1, for an active node that draws handles; handle
    // 1 never; at the node's draw level, the input level restored after.
    Squares g;
    RecordingDocument doc;
    doc.SetDrawLevel(kPage);
    auto* shape = new Shape(1, Box(10, 10, 30, 30));
    doc.AddObject(shape);
    doc.ActivateObject(shape);
    ASSERT_EQ(shape->GetHandleCount(), 2);
    shape->PutHandles(&g);
    EXPECT_TRUE(g.squares.empty());   // mode 0
    g.SetMode(static_cast<GlyptraMode>(1));
    shape->SetDrawHandles(0);
    shape->PutHandles(&g);
    EXPECT_TRUE(g.squares.empty());
    shape->SetDrawHandles(1);
    shape->PutHandles(&g);
    ASSERT_EQ(g.squares.size(), 1u);
    EXPECT_DOUBLE_EQ(g.squares[0].GetPosition().x, 30);
    EXPECT_EQ(g.levels[0], kPage);
    EXPECT_EQ(g.GetViewTransform()->GetInputLevel(), 3);
    // UpdateHandles gives the handles the node's draw level again.
    doc.SetDrawLevel(kDevice);
    shape->UpdateHandles();
    EXPECT_EQ(shape->GetHandle(2ul)->GetDrawLevel(), kDevice);
    shape->GetHandle(2ul)->SetIsSelected(1);
    shape->UnselectAllHandles();
    EXPECT_EQ(shape->GetHandle(2ul)->GetIsSelected(), 0);
    // An inactive node answers no handle by number.
    doc.SetActiveObject(0u);
    EXPECT_EQ(shape->GetHandle(2ul), nullptr);
}

TEST(GlyptraHits, ATreeWithoutLevelsIsNeverHitAndDrawsNoHandle) {
    Squares g;
    g.SetMode(static_cast<GlyptraMode>(1));
    RecordingDocument doc;   // every draw level 0
    auto* shape = new Shape(1, Box(0, 0, 100, 100));
    doc.AddObject(shape);
    EXPECT_EQ(doc.ProcessHit(CGPoint(50, 50, 0), kDevice, &g, 1, 0), 0);
    EXPECT_FALSE(shape->IsActive());
    doc.ActivateObject(shape);
    shape->PutHandles(&g);
    EXPECT_TRUE(g.squares.empty());
    // A point level outside the view's is no hit either.
    doc.SetDrawLevel(kPage);
    doc.SetActiveObject(0u);
    EXPECT_EQ(doc.ProcessHit(CGPoint(50, 50, 0), 0, &g, 1, 0), 0);
    EXPECT_EQ(doc.ProcessHit(CGPoint(50, 50, 0), 1, &g, 1, 0), 1);
}

TEST(GlyptraHits, APickedChainOfIdentifiersIsFollowedDown) {
    Scene s;
    const unsigned path[] = {5, 1, 2};
    EXPECT_EQ(s.doc.ProcessHit(CGPoint(0, 0, 0), nullptr, 1, path, 3, 0), 1);
    EXPECT_TRUE(s.b->IsActive());
    EXPECT_TRUE(s.layer->IsActive());
    // Event 4 at the end of the chain opens the node's menu with no handle;
    // an element no child has ends the walk with that element as the handle.
    mfc::test::QueueMenuChoice(77);
    EXPECT_EQ(s.doc.ProcessHit(CGPoint(0, 0, 0), nullptr, 4, path, 3, 0), 1);
    EXPECT_EQ(s.b->menus.back(), (std::pair<unsigned, LPARAM>(77, 0)));
    const unsigned toHandle[] = {5, 1, 2, 9};
    mfc::test::QueueMenuChoice(78);
    EXPECT_EQ(s.doc.ProcessHit(CGPoint(0, 0, 0), nullptr, 4, toHandle, 4, 0), 1);
    EXPECT_EQ(s.b->menus.back(), (std::pair<unsigned, LPARAM>(78, 9)));
    // An invisible child is passed by.
    s.a->SetVisible(0);
    const unsigned toHidden[] = {5, 1, 1};
    EXPECT_EQ(s.doc.ProcessHit(CGPoint(0, 0, 0), nullptr, 1, toHidden, 3, 0), 1);
    EXPECT_FALSE(s.a->IsActive());
    EXPECT_TRUE(s.layer->IsActive());
}
