/*
 * Drives xComponentSelector inside a real window and card, by clicks and by direct calls. The
 * selector steps through the present components of an xTRClasf table and announces a choice to its
 * card with kComponentChosenCmd. ChoiceCard records these announcements, so each test can check
 * both the current id and whether the card was told.
 */
#include "sysdesc/window/xComponentSelector.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xCard.h"
#include "ui/xDWin.h"

#include "testsupport.h"

#include <cstdint>
#include <vector>

using pp::test::AppFixture;

namespace {

// A card that records the components its selector announces.
class ChoiceCard : public xCard {
public:
    using xCard::xCard;
    BOOLEAN DoCommand(long c, void* d) override {
        if (c == kComponentChosenCmd) {
            // The id travels in the data pointer itself, not behind it, so it is cast back through
            // intptr_t and never dereferenced.
            chosen.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(d)));
            return TRUE;
        }
        return xCard::DoCommand(c, d);
    }
    std::vector<std::int32_t> chosen;
};

struct SelectorTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    ChoiceCard* card = new ChoiceCard(win, win->GetCardArea());
    SelectorTest() { win->AppendCard(card, "System Geometry"); win->SelectCard(0); }
    ~SelectorTest() override {
        // The save flag is cleared first so that no unsaved change is pending when the window
        // closes; the pump then handles the events that closing leaves.
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    xComponentSelector* Make(std::initializer_list<std::int32_t> present) {
        xTRClasf t;
        // A new table already has 109 present, so it is cleared and only the listed ids remain.
        t.Entry(109) = 0;
        for (auto id : present) t.Entry(id) = 1;
        return new xComponentSelector(card, CPoint(10, 10), t);
    }
    static std::string Labels(const xComponentSelector* s) {
        return std::string(s->GetTxLabel()->GetText().data()) + s->GetRxLabel()->GetText().data();
    }
};

} // namespace

TEST_F(SelectorTest, ButtonsWrapOverAbsentComponentsAndAnnounceTheChoice) {
    auto* s = Make({101, 109});
    EXPECT_EQ(s->GetId(), xComponentSelector::kViewId);
    EXPECT_EQ(s->GetCurrent(), 101);   // lowest present
    // Setting the current component from code changes the labels but does not announce it; the
    // record is still empty below.
    s->SetCurrent(109);
    EXPECT_EQ(Labels(s), "TzRz");
    EXPECT_TRUE(card->chosen.empty());
    // 109 is the last present id, so Next wraps to 101, and Previous wraps back to 109. The absent
    // ids between are skipped.
    pp::test::Click(s->GetNextButton());
    EXPECT_EQ(s->GetCurrent(), 101);
    EXPECT_EQ(Labels(s), "TxRx");
    pp::test::Click(s->GetPreviousButton());
    EXPECT_EQ(s->GetCurrent(), 109);
    EXPECT_EQ(card->chosen, (std::vector<std::int32_t>{101, 109}));
}

TEST_F(SelectorTest, ASingleComponentStaysCurrentWithoutAnnouncements) {
    for (std::int32_t only : {106, 100}) {
        // Both passes put a selector on the same card, so the record is emptied for each.
        card->chosen.clear();
        auto* s = Make({only});
        s->Next();
        s->Previous();
        EXPECT_EQ(s->GetCurrent(), only);
        EXPECT_TRUE(card->chosen.empty()) << only;
        if (only == 100) {
            EXPECT_EQ(Labels(s), "TtRt");   // the word of axis 4
        } else {
            EXPECT_EQ(Labels(s), "TyRz");
        }
    }
}

TEST_F(SelectorTest, UnmarkingTheCurrentOneTakesTheReplacementQuietly) {
    auto* s = Make({101, 109});
    s->SetCurrent(109);
    // The second argument is the component to show instead when the removed one was current.
    s->UnmarkComponent(109, 101);
    EXPECT_EQ(s->GetCurrent(), 101);
    EXPECT_EQ(Labels(s), "TxRx");
    EXPECT_TRUE(card->chosen.empty());

    // A removal that leaves the current id absent until the walk from the start.
    s->MarkComponent(105);
    // The replacement is the removed component itself, so the current id stays absent.
    // EnsureCurrentPresent() then finds 105 and, unlike the replacement above, announces it.
    s->UnmarkComponent(101, 101);
    s->EnsureCurrentPresent();
    EXPECT_EQ(s->GetCurrent(), 105);
    EXPECT_EQ(card->chosen, (std::vector<std::int32_t>{105}));
}

TEST_F(SelectorTest, AHiddenPanelStaysHiddenWhenItsCardIsShown) {
    auto* s = Make({109});
    s->ShowSelector(0);
    card->Hide();
    card->Show();
    // Neither showing the card nor calling DoShow() may undo ShowSelector(0); the panel returns
    // only with ShowSelector(1).
    s->DoShow();
    EXPECT_FALSE(s->IsShown());
    s->ShowSelector(1);
    EXPECT_TRUE(s->IsShown());

    const auto path = kst::test::OutputDir() / "component_selector.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}
