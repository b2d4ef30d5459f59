// The library's dialog templates, registered as its module's resources.
#include "glyptra/GResources.h"

#include "mfc/wnd.h"

#include <memory>
#include <vector>

using namespace mfc;

namespace {

// Style of the first button in a radio set. WS_GROUP opens a group that runs, in template order,
// up to the next control that also has WS_GROUP, and the automatic buttons inside it clear one
// another when one is chosen. WS_TABSTOP lets the Tab key enter the set here, while the arrow keys
// move within it. On the General page the Model Mapping button carries WS_GROUP itself, which
// closes the group of the four level buttons.
constexpr DWORD kRadioFirst = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
// Style of the remaining buttons in a set; they must follow their kRadioFirst button in the table.
// Giving one of them WS_GROUP would start a second group there, and a button on each side of the
// split could then be checked at the same time.
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
// Style of a static control that shows a bitmap instead of words. The text of such a control names
// the bitmap resource, and the leading # is the Windows notation for a numeric resource
// identifier, so "#132" asks for bitmap 132 and is never shown as a caption.
constexpr DWORD kPicture = SS_BITMAP;

// Sizes and positions are in dialog units, which scale with the dialog font, not in pixels. Row
// order is tab order and stacking order. UDS_AUTOBUDDY ties a spin control to the control just
// before it, so the line weight spin must directly follow its edit box. IDC_STATIC repeats and
// cannot identify a single control. The mapping edits run X, Y, Z per corner, model side first,
// but their numbers have gaps (1019, 1021, 1023), so an identifier cannot be computed from row and
// column. WS_CHILD rows are pages to be placed inside another window; WS_POPUP rows stand as
// captioned windows.
const DialogTemplate templates[] = {
    {IDD_DISTRIBUTOR_LIN, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#132", 4, 4, 96, 48, kPicture}}, WS_CHILD},
    {IDD_DISTRIBUTOR_QUAD, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#136", 4, 4, 96, 48, kPicture},
      {IDC_QUAD_INCREASE, "BUTTON", "", 108, 10, 12, 10, kRadioFirst},
      {IDC_QUAD_DECREASE, "BUTTON", "", 108, 30, 12, 10, kRadio}},
     WS_CHILD},
    {IDD_DISTRIBUTOR_LOG, "", 140, 70, "MS Sans Serif", 8,
     {{IDC_STATIC, "STATIC", "#135", 4, 4, 96, 48, kPicture},
      {IDC_LOG_INCREASE, "BUTTON", "", 108, 10, 12, 10, kRadioFirst},
      {IDC_LOG_DECREASE, "BUTTON", "", 108, 30, 12, 10, kRadio},
      {IDC_STATIC, "STATIC", "Exponent", 4, 56, 34, 8, SS_LEFT},
      {IDC_EXPONENT, "EDIT", "", 40, 54, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_EXPONENT_SPIN, "msctls_updown32", "Spin1", 80, 54, 10, 12, UDS_ARROWKEYS}},
     WS_CHILD},
    {IDD_POINT_INTERPOLATOR, "Point Interpolator", 200, 150, "MS Sans Serif", 8,
     {{IDC_STATIC, "BUTTON", "Interpolation Type", 6, 4, 92, 34, BS_GROUPBOX},
      {IDC_INTERPOLATION_TYPE, "COMBOBOX", "", 12, 16, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_STATIC, "BUTTON", "Curvature Mode", 104, 4, 92, 34, BS_GROUPBOX},
      {IDC_CURVATURE_MODE, "COMBOBOX", "", 110, 16, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_PARAMETERS, "BUTTON", "Parameters", 6, 42, 190, 100, BS_GROUPBOX}},
     WS_CHILD},
    {IDD_LINE_STYLE, "Line Style", 124, 140, "MS Sans Serif", 8,
     // The group boxes come first so that the controls inside lie above them.
     {{IDC_STATIC, "BUTTON", "Color", 7, 7, 110, 33, BS_GROUPBOX},
      {IDC_STATIC, "BUTTON", "Weight (Pt)", 7, 42, 110, 33, BS_GROUPBOX},
      {IDC_STATIC, "BUTTON", "Pattern", 7, 78, 110, 33, BS_GROUPBOX},
      {IDOK, "BUTTON", "OK", 7, 119, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {IDCANCEL, "BUTTON", "Cancel", 67, 119, 50, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {IDC_LINE_WEIGHT, "EDIT", "", 82, 52, 29, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_LINE_WEIGHT_SPIN, "msctls_updown32", "Spin1", 99, 53, 11, 14, UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
      {IDC_LINE_PATTERN, "COMBOBOX", "", 18, 91, 94, 42, CBS_DROPDOWNLIST | WS_TABSTOP},
      {IDC_LINE_COLOR_CHOOSE, "BUTTON", "...", 82, 19, 29, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {IDC_LINE_SWATCH, "BUTTON", "", 18, 21, 59, 9, BS_OWNERDRAW},
      {IDC_LINE_PREVIEW, "BUTTON", "", 18, 53, 59, 14, BS_OWNERDRAW}},
     WS_POPUP | WS_CAPTION | WS_SYSMENU},
    {IDD_OBJECT_GENERAL, "General", 220, 150, "MS Sans Serif", 8,
     {{IDC_STATIC, "BUTTON", "Graphics Level", 7, 76, 110, 64, BS_GROUPBOX},
      {IDC_STATIC, "STATIC", "Object ID", 7, 9, 40, 8, SS_LEFT},
      {IDC_GENERAL_OBJECT_ID, "EDIT", "", 50, 7, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Parent ID", 7, 25, 40, 8, SS_LEFT},
      {IDC_GENERAL_PARENT_ID, "EDIT", "", 50, 23, 60, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Title", 7, 41, 40, 8, SS_LEFT},
      {IDC_GENERAL_UPPER_TITLE, "EDIT", "", 50, 39, 160, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Title", 7, 57, 40, 8, SS_LEFT},
      {IDC_GENERAL_TITLE, "EDIT", "", 50, 55, 160, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_GENERAL_LEVEL_DEFAULT, "BUTTON", "Default", 14, 88, 60, 10, kRadioFirst},
      {IDC_GENERAL_LEVEL_WORLD, "BUTTON", "World", 14, 100, 60, 10, kRadio},
      {IDC_GENERAL_LEVEL_PAGE, "BUTTON", "Page", 14, 112, 60, 10, kRadio},
      {IDC_GENERAL_LEVEL_DEVICE, "BUTTON", "Device", 14, 124, 60, 10, kRadio},
      {IDC_GENERAL_MODEL_MAPPING, "BUTTON", "Model Mapping", 126, 82, 84, 14,
       BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_DISABLED}},
     WS_CHILD},
    {IDD_MODEL_MAPPING, "Model Mapping", 320, 118, "MS Sans Serif", 8,
     {{IDC_STATIC, "BUTTON", "Model Domain", 7, 7, 150, 84, BS_GROUPBOX},
      {IDC_STATIC, "BUTTON", "Mapped Domain", 163, 7, 150, 84, BS_GROUPBOX},
      {IDC_STATIC, "STATIC", "X", 51, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "Y", 85, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "Z", 119, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "X", 207, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "Y", 241, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "Z", 275, 19, 36, 8, SS_CENTER},
      {IDC_STATIC, "STATIC", "Corner 1", 13, 33, 36, 8, SS_LEFT},
      {1016, "EDIT", "", 51, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1017, "EDIT", "", 85, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1018, "EDIT", "", 119, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 2", 13, 47, 36, 8, SS_LEFT},
      {1019, "EDIT", "", 51, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1021, "EDIT", "", 85, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1023, "EDIT", "", 119, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 3", 13, 61, 36, 8, SS_LEFT},
      {1025, "EDIT", "", 51, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1026, "EDIT", "", 85, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1027, "EDIT", "", 119, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 4", 13, 75, 36, 8, SS_LEFT},
      {1029, "EDIT", "", 51, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1031, "EDIT", "", 85, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1033, "EDIT", "", 119, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 1", 169, 33, 36, 8, SS_LEFT},
      {1035, "EDIT", "", 207, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1037, "EDIT", "", 241, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1039, "EDIT", "", 275, 31, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 2", 169, 47, 36, 8, SS_LEFT},
      {1040, "EDIT", "", 207, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1041, "EDIT", "", 241, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1042, "EDIT", "", 275, 45, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 3", 169, 61, 36, 8, SS_LEFT},
      {1043, "EDIT", "", 207, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1044, "EDIT", "", 241, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1045, "EDIT", "", 275, 59, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_STATIC, "STATIC", "Corner 4", 169, 75, 36, 8, SS_LEFT},
      {1046, "EDIT", "", 207, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1047, "EDIT", "", 241, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1048, "EDIT", "", 275, 73, 32, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDOK, "BUTTON", "OK", 209, 98, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {IDCANCEL, "BUTTON", "Cancel", 263, 98, 50, 14, BS_PUSHBUTTON | WS_TABSTOP}},
     WS_POPUP | WS_CAPTION | WS_SYSMENU},
    {IDD_TEMPLATE_SELECT, "Document Template Selection", 300, 196, "MS Sans Serif", 8,
     {{IDC_STATIC, "BUTTON", "Templates in ", 7, 4, 286, 30, BS_GROUPBOX},
      {IDC_STATIC, "BUTTON", "Preview", 193, 40, 100, 72, BS_GROUPBOX},
      {IDC_STATIC, "BUTTON", "Description", 193, 116, 100, 54, BS_GROUPBOX},
      {IDC_TEMPLATE_DIRECTORY, "EDIT", "", 14, 16, 246, 12, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
      {IDC_TEMPLATE_BROWSE, "BUTTON", "...", 266, 15, 20, 14, BS_PUSHBUTTON | WS_TABSTOP},
      {IDC_TEMPLATE_LIST, "SysListView32", "", 7, 40, 180, 112, LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP},
      {IDC_TEMPLATE_NAME, "EDIT", "", 7, 156, 180, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {IDC_TEMPLATE_PREVIEW, "BUTTON", "...", 200, 52, 86, 54, BS_OWNERDRAW},
      {IDC_TEMPLATE_DESCRIPTION, "EDIT", "", 200, 128, 86, 36, ES_MULTILINE | WS_BORDER | WS_TABSTOP},
      {IDOK, "BUTTON", "OK", 189, 176, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
      {IDCANCEL, "BUTTON", "Cancel", 243, 176, 50, 14, BS_PUSHBUTTON | WS_TABSTOP}},
     WS_POPUP | WS_CAPTION | WS_SYSMENU},
};

// Holds one registration per template for as long as the module's static objects live. The single
// object is built during static initialization, with no call from elsewhere. It must stay below
// the table: objects in one source file are initialized in order of definition and destroyed in
// reverse, so the templates exist before the first registration takes an address and outlast the
// last one.
struct Registrations {
    Registrations() {
        // The loop variable has to be a reference. A copy would hand each registration the address
        // of a local that is gone after its pass, while the reference gives the address of the
        // table row itself. The loop covers the whole array, so a new dialog needs only a new row
        // above.
        for (const DialogTemplate& t : templates) entries.emplace_back(std::make_unique<DialogTemplateRegistration>(&t));
    }
    // The vector owns the registrations through pointers, so when it grows only the pointers move
    // and every registration object keeps its address. They are released together when this object
    // is destroyed.
    std::vector<std::unique_ptr<DialogTemplateRegistration>> entries;
} registrations;

} // namespace
