// The library's dialog templates, registered as its module's resources.
#include "glyptra/GResources.h"

#include "mfc/wnd.h"

#include <memory>
#include <vector>

using namespace mfc;

namespace {

constexpr DWORD kRadioFirst = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;
constexpr DWORD kPicture = SS_BITMAP;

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

struct Registrations {
    Registrations() {
        for (const DialogTemplate& t : templates) entries.emplace_back(std::make_unique<DialogTemplateRegistration>(&t));
    }
    std::vector<std::unique_ptr<DialogTemplateRegistration>> entries;
} registrations;

} // namespace
