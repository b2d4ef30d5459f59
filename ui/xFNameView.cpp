/*
 * Keeps the dialog's controls and the bound xFName in step in both directions. Initialize stores
 * the name and builds the controls, so it has to run before SetFileName is used. A user's edit
 * arrives in DoCommand, goes into the name and is then reported to the enclosure; a program's
 * change goes through SetFileName, which updates the name first and copies its parts back to the
 * controls. The orientation sits in either a list or a text, and its setter and getter use
 * whichever was built.
 */
#include "ui/xFNameView.h"

#include "core/xFName.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <array>

PP_DEFINE_TYPE(xFNameView, 23114, "xFNameView", CSubview::TypeInfo())

namespace {

constexpr long kNameEditedCmd = 9982;
constexpr long kOrientationChosenCmd = 3001;

// The orientation suffixes in list order; the empty one means none.
const std::array<const char*, 5> kSuffixes = {"_x", "_y", "_z", "_t", ""};

// The answer doubles as the list's item position, because Initialize fills the list from the same
// array. Case is ignored: "_Z" gives 2, the empty suffix gives 4 and "_q" gives -1.
int SuffixIndex(const RWCString& suffix) {
    const RWCString lower = toLower(suffix);
    for (std::size_t i = 0; i < kSuffixes.size(); ++i)
        if (lower == kSuffixes[i]) return static_cast<int>(i);
    return -1;
}

} // namespace

xFNameView::xFNameView(CSubview* parent, const CRect& frame) : CSubview(parent, frame) {}

xFNameView::~xFNameView() = default;

void xFNameView::Initialize(xFName* name, int editableOrientation) {
    name_ = name;
    const float width = GetFrame().Width();
    // The field gets what is left of the width after 54 pixels, and 50 more when the name has an
    // orientation, but at least 80: a view 200 wide gives 96 with an orientation and 146 without.
    const float fieldWidth = std::max(80.0f, width - 54 - (name->GetOrientation().isNull() ? 0.0f : 50.0f));
    const float height = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_EDIT_TEXT_HEIGHT));
    field_ = new NEditControl(this, CRect(0, 0, fieldWidth, height), name->GetBaseName());
    field_->SetTextCommand(kNameEditedCmd);
    float x = fieldWidth + 4;
    if (editableOrientation) {
        list_ = new NListButton(this, CRect(x, 4, x + 50, 104));
        std::vector<RWCString> items(kSuffixes.begin(), kSuffixes.end());
        list_->IListButton(items);
        list_->SetCommand(kOrientationChosenCmd);
        x += 50 + 4;
    } else {
        orientation_ = new CText(this, CPoint(x, 4), "");
        orientation_->SetAutoSize(TRUE);
        x += orientation_->GetFrame().Width() + 4;
    }
    extension_ = new CText(this, CPoint(x, 4), "");
    extension_->SetAutoSize(TRUE);
    SetOrientation(name->GetOrientation());
    SetExtension(name->GetExtension());
}

bool xFNameView::SetFileName(const RWCString& fileName) {
    if (!name_) {
        xvt_dm_post_warning("You must call \"Initialize\" before calling \"SetFileName\"");
        return false;
    }
    if (!name_->SetFileName(fileName)) return false;
    // The parts are read back from the name once it has accepted the text, so the controls show
    // the name's own split of it.
    field_->SetTitle(name_->GetBaseName());
    SetOrientation(name_->GetOrientation());
    SetExtension(name_->GetExtension());
    return true;
}

void xFNameView::SetOrientation(const RWCString& suffix) {
    const int index = SuffixIndex(suffix);
    if (index < 0) xvt_dm_post_fatal_exit("xFNameView :: Illegal orientation specified.");
    const RWCString upper = toUpper(suffix);
    if (list_)
        list_->SelectItem(index);
    else if (orientation_)
        orientation_->SetText(upper);
    // The name is handed capitals whatever the caller wrote, so "_x" is passed on as "_X".
    if (name_) name_->SetOrientation(upper);
}

void xFNameView::SetExtension(const RWCString& extension) {
    if (extension.length() > 3) xvt_dm_post_fatal_exit("xFNameView :: Illegal extension specified.");
    if (extension_) extension_->SetText("." + toUpper(extension));
}

RWCString xFNameView::GetOrientation() const {
    if (list_) return list_->GetSelectedText();
    if (orientation_) return orientation_->GetText();
    return RWCString();
}

BOOLEAN xFNameView::DoCommand(long command, void* data) {
    if (name_ && (command == kNameEditedCmd || command == kOrientationChosenCmd)) {
        if (command == kNameEditedCmd) {
            name_->SetBaseName(field_->GetTitle());
        } else {
            const RWCString chosen = GetOrientation();
            if (chosen != name_->GetOrientation()) name_->SetOrientation(chosen);
        }
        return GetEnclosure() ? GetEnclosure()->DoCommand(kFNameChangedCmd, this) : FALSE;
    }
    return CSubview::DoCommand(command, data);
}
