/*
 * Stores, clones and edits the root of an object tree, and answers the events that arrive from it.
 * PageSetup turns the dialog's result into page_ and margins_ and then calls UpdateLayout;
 * refreshing the views is left to its caller. Menu commands and tree events reach the views
 * through UpdateViews, whose first argument tells what changed. A field added beside page_,
 * margins_ and setup_ has to be added to CloneObject and Serialize by hand.
 */
#include "glyptra/GDocument.h"

#include "glyptra/GSerial.h"

#include "mfc/dc.h"
#include "mfc/dialogs.h"
#include "mfc/msgbox.h"

#include <cstring>

using namespace mfc;

IMPLEMENT_SERIAL(CGDLayer, CGDObject, 0)
IMPLEMENT_SERIAL(CGDocument, CGDObject, 0)

namespace {
constexpr DWORD kSetupHook = 0x2000;
// ComposeMenuExt adds level * 4096 to these, so they must stay below 4096 to keep the levels
// apart.
constexpr UINT kPageSetup = 20, kDefaultLayout = 21, kDocumentProperties = 22;
} // namespace

// --- layers ----------------------------------------------------------------------------

CGDLayer::CGDLayer() { SetTitle("CGDLayer"); }

CGDLayer::CGDLayer(CGDocument* document, const CString& title, unsigned id, int level, int visible, int active,
                   int selected)
    : CGDObject(id, nullptr, level, 0) {
    SetTitle(title);
    // The parent alone: the event destination comes with the document's
    // AddObject.
    SetParentPointer(document);
    SetVisible(visible);
    // Without a document both flags become 0, whatever was asked for.
    SetActiveFlag(document && active ? 1 : 0);
    SetSelectedFlag(document && selected ? 1 : 0);
}

void CGDLayer::Serialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGDObject::Serialize(ar);
}

// --- documents ----------------------------------------------------------------------------

CGDocument::CGDocument() {
    SetName("Document");
    SetTitle("Document");
    SetItemName("Document");
    SetItemTitle("Document");
}

CGDObject* CGDocument::CloneObject() const {
    auto* d = new CGDocument;
    // The cast selects the base class's assignment, so the clone keeps the fresh operations_ it
    // was constructed with.
    static_cast<CGDObject&>(*d) = *this;
    d->page_ = page_;
    d->margins_ = margins_;
    d->setup_ = setup_;
    return d;
}

void CGDocument::Serialize(CArchive& ar) {
    const int version = SerializeSchema(ar, GetSchemaVersion());
    CGDObject::Serialize(ar);
    page_.DoSerialize(ar);
    margins_.DoSerialize(ar);
    if (ar.IsStoring()) {
        // The block goes out field by field: 5 words, the paper size, two rectangles and 6 words,
        // or 20 + 8 + 32 + 24 = 84 bytes.
        const DWORD words[5] = {setup_.lStructSize, setup_.hwndOwner, setup_.hDevMode, setup_.hDevNames, setup_.Flags};
        for (DWORD w : words) ar << w;
        ar << setup_.ptPaperSize.x << setup_.ptPaperSize.y;
        for (const RECT& r : {setup_.rtMinMargin, setup_.rtMargin}) ar << r.left << r.top << r.right << r.bottom;
        const DWORD rest[6] = {setup_.hInstance,         setup_.lCustData,         setup_.lpfnPageSetupHook,
                               setup_.lpfnPagePaintHook, setup_.lpPageSetupTemplateName, setup_.hPageSetupTemplate};
        for (DWORD w : rest) ar << w;
        return;
    }
    PAGESETUPDLG s;
    DWORD words[5];
    // Words that are dropped afterwards must still be read, or the fields behind them would be
    // taken from the wrong place.
    for (DWORD& w : words) ar >> w;
    s.lStructSize = words[0];
    s.Flags = words[4];
    ar >> s.ptPaperSize.x >> s.ptPaperSize.y;
    for (RECT* r : {&s.rtMinMargin, &s.rtMargin}) ar >> r->left >> r->top >> r->right >> r->bottom;
    DWORD rest[6];
    for (DWORD& w : rest) ar >> w;
    s.lCustData = rest[1];
    // Handles and hooks mean nothing once the program that stored them ended.
    setup_ = s;
    // An old record has 12 more bytes here; left unread, they would be taken for the start of
    // whatever follows.
    if (version == 0) {
        UINT lo = 0, hi = 0, last = 0;
        ar >> lo >> hi >> last;
        SetIDRange(lo, hi);
        SetLastID(last);
    }
}

// With reset the block is emptied and the defaults are returned without showing a dialog;
// otherwise the last paper size and margins are offered again. Any result but IDOK leaves page_
// and margins_ as they were.
int CGDocument::PageSetup(int reset) {
    CPageSetupDialog dlg;
    if (reset) {
        setup_ = PAGESETUPDLG();
        setup_.lStructSize = 84;
        setup_.Flags = PSD_RETURNDEFAULT;
    } else {
        setup_.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
    }
    setup_.Flags |= kSetupHook;
    dlg.m_psd = setup_;
    if (dlg.DoModal() != IDOK) return 0;
    setup_ = dlg.m_psd;
    float scale = 1.0f;
    // The unit is taken from the returned flags, since the reset path asks for none. A width of
    // 21000 hundredths of a millimetre gives about 210, and 8500 thousandths of an inch about
    // 215.9.
    if (setup_.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) scale = 0.01f;
    else if (setup_.Flags & PSD_INTHOUSANDTHSOFINCHES) scale = 0.0254f;
    auto mm = [scale](LONG v) { return static_cast<double>(static_cast<float>(v) * scale); };
    page_.left = 0;
    page_.right = mm(setup_.ptPaperSize.x);
    // The page's y axis points up, so the height goes to top and bottom is 0. The margins below
    // are distances from the edges, not co-ordinates.
    page_.top = mm(setup_.ptPaperSize.y);
    page_.bottom = 0;
    margins_.left = mm(setup_.rtMargin.left);
    margins_.right = mm(setup_.rtMargin.right);
    margins_.top = mm(setup_.rtMargin.top);
    margins_.bottom = mm(setup_.rtMargin.bottom);
    UpdateLayout();
    return 1;
}

void CGDocument::ComposeMenu(CMenu* menu, LPARAM param) { ComposeMenuExt(menu, param, 0); }

void CGDocument::ComposeMenuExt(CMenu* menu, LPARAM, unsigned level) {
    if (!menu) return;
    const UINT base = level * 4096;
    menu->AppendMenu(MF_STRING, base + kPageSetup, "Page Setup");
    menu->AppendMenu(MF_STRING, base + kDefaultLayout, "Default Layout");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, base + kDocumentProperties, "Document Properties");
}

// Compares bare numbers: Page Setup composed at level 1 is 4116 and would fall to the default, so
// the level's offset must be removed first.
int CGDocument::ProcessMenu(unsigned command, LPARAM) {
    switch (command) {
    case kPageSetup:
        if (PageSetup(0) == 1) UpdateViews(0, nullptr);
        return 1;
    case kDefaultLayout: AfxMessageBox("Not implemented", MB_OK); return 0;
    case kDocumentProperties:
        if (EditProperties(1)) UpdateViews(0, nullptr);
        return 1;
    default: return 0;
    }
}

void CGDocument::OnEvent(int code, CGEventGenerator* generator, const CString& text, LPARAM data) {
    // The node behind a generator; none for a data item's.
    CGDObject* node = dynamic_cast<CGDObject*>(generator);
    switch (code) {
    case 0: UpdateViews(0, nullptr); break;
    case 1: UpdateViews(102, nullptr); break;
    case 2: UpdateViews(101, node); break;
    case 3: UpdateViews(data ? 103 : 104, node); break;
    case 4: UpdateStatus(text, static_cast<int>(data)); break;
    case 5: {
        int deleted = 0;
        if (data) {
            // Copied first, so that the identifier stays readable even if the one pointed to goes
            // away with the deleted node.
            const GFID id(*reinterpret_cast<const GFID*>(data));
            deleted = DeleteObject(id);
        } else {
            deleted = DelActiveObject();
        }
        if (deleted) UpdateViews(0, nullptr);
        break;
    }
    default: break;
    }
}
