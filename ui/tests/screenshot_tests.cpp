// Pictures of the toolkit's windows, left in the test output folder to be
// looked at: a card window with its tabs and help line.
#include "ui/xCard.h"
#include "ui/xDWin.h"
#include "ui/xEditBox.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <filesystem>

using pp::test::AppFixture;

// The picture is made to be looked at by a person and is not compared with a stored one. What the
// test checks itself is that the prompt line fills in and that a file of some size is written.
TEST(Screenshot, CardWindow) {
    AppFixture fx;
    xPWin::SetHelpOn(1);   // prompts show while help is on
    auto* doc = new CDocument(fx.app());
    auto* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    win->SetTitle("System Description");
    const char* titles[] = {"Header", "Waveform", "Geometry", "Windows", "Data Format"};
    std::vector<xCard*> cards;
    for (const char* t : titles) {
        auto* card = new xCard(win, win->GetCardArea());
        ASSERT_TRUE(win->AppendCard(card, t));
        cards.push_back(card);
    }
    // Index 2 is the third title, "Geometry". SelectCard(2) below brings the same card to the
    // front; the two indexes must stay in step or the picture shows an empty card.
    xCard* geometry = cards[2];
    new CText(geometry, CPoint(20, 16), "Transmitter and receiver geometry");
    (new xEditBox(geometry, CRect(20, 44, 300, 67), 110, 120.0f, "Tx height (m)", "%g"))->SetValue(120.0f);
    (new xEditBox(geometry, CRect(20, 74, 300, 97), 110, 21.5f, "Tx-Rx separation (m)", "%g"))->SetValue(21.5f);
    new xEditBox(geometry, CRect(20, 104, 300, 127), 110, 3L, "Components", "");
    auto* check = new xCheckEditBox(geometry, CRect(20, 134, 323, 157), 110, 0.0f, 1, "Pitch (deg)", "%g");
    check->SetValue(0.0f);
    check->SetProtected(1);
    new xEditBox(geometry, CRect(330, 44, 600, 90), 270, RWCString("Fixed-wing towed bird"), "Description", "", 1);
    win->SelectCard(2);
    // Static, because the card is handed the string's address and the window is still in use after
    // this statement.
    static CStringRWC prompt("Heights and separations in metres.\nThe pitch is protected for fixed-wing systems.");
    // The prompt area is given in global coordinates, so the card's origin is added. The pointer
    // is then moved to (30, 50) in the card's own coordinates, which lies inside the area's 20 to
    // 320 by 40 to 160.
    const CPoint o = geometry->GetGlobalOrigin();
    geometry->AddPromptItem(new CRectRWC(o.x + 20, o.y + 40, o.x + 320, o.y + 160), &prompt);
    pp::test::MouseMove(geometry, CPoint(30, 50));
    pp::test::Pump(3);
    EXPECT_EQ(win->GetPromptLine(0)->GetText(), RWCString("Heights and separations in metres."));

    const auto path = kst::test::OutputDir() / "card_window.png";
    ASSERT_TRUE(pp::test::GrabToPng(win, path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
    win->Close();
    pp::test::Pump();
}
