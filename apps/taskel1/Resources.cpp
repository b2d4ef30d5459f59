// taskel1's dialog templates: the four pages of its sheet, the "Data Field
// Format" dialog, "Waveform Definition" with "Waveform Name" and "Insert n
// rows".
#include "apps/taskel1/Resources.h"

#include "mfc/wnd.h"

namespace taskel1 {

namespace {

using mfc::DialogItem;
using mfc::DialogTemplate;
// Shared by labels and group boxes that are never looked up by id, so one template can hold many
// of them. An item that code has to reach needs an id of its own.
constexpr int S = mfc::IDC_STATIC;
// WS_GROUP opens a radio group that runs until the next item with WS_GROUP. Checking one auto
// radio button clears the others in that group, so the item after the last button must carry
// WS_GROUP too.
constexpr mfc::DWORD kRadioFirst = mfc::BS_AUTORADIOBUTTON | mfc::WS_GROUP | mfc::WS_TABSTOP;
constexpr mfc::DWORD kRadio = mfc::BS_AUTORADIOBUTTON;
constexpr mfc::DWORD kCheck = mfc::BS_AUTOCHECKBOX | mfc::WS_TABSTOP;
constexpr mfc::DWORD kPush = mfc::BS_PUSHBUTTON | mfc::WS_TABSTOP;
constexpr mfc::DWORD kEdit = mfc::ES_AUTOHSCROLL | mfc::WS_BORDER | mfc::WS_TABSTOP;
// The user can't type here but can still focus, scroll and copy the text. It suits values set
// through a button beside the box.
constexpr mfc::DWORD kReadOnly = kEdit | mfc::ES_READONLY;
// A drop-down list takes no free text, so the value can only be one of the entries put into it.
constexpr mfc::DWORD kList = mfc::CBS_DROPDOWNLIST | mfc::WS_VSCROLL | mfc::WS_TABSTOP;

// Builds the list in code because the nine combination boxes are computed. The fixed items come
// first and the data format row is appended after the loop, so the list order follows the page
// from top to bottom.
std::vector<DialogItem> GeneralItems() {
    std::vector<DialogItem> items = {
        {S, "STATIC", "File name", 7, 7, 60, 8, 0},
        {IDC_FILE, "EDIT", "", 7, 17, 276, 12, kReadOnly},
        {IDC_BROWSE, "BUTTON", "Browse...", 7, 34, 55, 14, kPush},
        {IDC_CLEAR, "BUTTON", "Clear", 67, 34, 55, 14, kPush},
        {IDC_SAVE, "BUTTON", "Save", 127, 34, 55, 14, kPush},
        {IDC_SAVE_AS, "BUTTON", "Save As...", 187, 34, 56, 14, kPush},
        {S, "BUTTON", "Domain", 7, 54, 90, 42, mfc::BS_GROUPBOX},
        {IDC_TIME_DOMAIN, "BUTTON", "Time domain", 14, 66, 78, 10, kRadioFirst},
        {IDC_FREQ_DOMAIN, "BUTTON", "Frequency domain", 14, 80, 78, 10, kRadio},
        {S, "BUTTON", "T/R combinations", 104, 54, 139, 56, mfc::BS_GROUPBOX | mfc::WS_GROUP},
    };
    // The order matters: position k here is index k of m_bCombination and is added to
    // IDC_FIRST_COMBINATION to form the id. Rows go by the Tx axis and columns by the Rx axis.
    const char* names[9] = {"TxRx", "TxRy", "TxRz", "TyRx", "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};
    // Ids run from 1032 to 1040 without a gap. For k = 5, TyRz, the id is 1037, x is 112 + 2 * 44
    // = 200 and y is 66 + 1 * 14 = 80.
    for (int k = 0; k < 9; ++k)
        items.push_back({IDC_FIRST_COMBINATION + k, "BUTTON", names[k], static_cast<short>(112 + (k % 3) * 44),
                         static_cast<short>(66 + (k / 3) * 14), 40, 10, kCheck});
    items.push_back({S, "STATIC", "Data format", 7, 116, 60, 8, 0});
    items.push_back({IDC_DATA_FORMAT, "EDIT", "", 7, 126, 216, 12, kReadOnly});
    items.push_back({IDC_DEFINE_FORMAT, "BUTTON", "Define...", 228, 125, 55, 14, kPush});
    return items;
}

// Positions and sizes are dialog units, which scale with the font named here, so another font or
// point size resizes the whole page.
const DialogTemplate kGeneral = {IDD_GENERAL, " General ", 290, 150, "MS Sans Serif", 8, GeneralItems()};

// Control ids need to be unique only within one dialog. IDC_VERSION and IDC_DEFINED_BY have the
// same numbers as the General page's two domain buttons, so an id must be used with its own page's
// window.
const DialogTemplate kDescription = {
    IDD_DESCRIPTION, "Comments", 290, 150, "MS Sans Serif", 8,
    {{S, "STATIC", "Name", 7, 9, 50, 8, 0},
     {IDC_NAME, "EDIT", "", 62, 7, 221, 12, kEdit},
     {S, "STATIC", "Version", 7, 27, 50, 8, 0},
     {IDC_VERSION, "EDIT", "", 62, 25, 221, 12, kEdit},
     {S, "STATIC", "Defined by", 7, 45, 50, 8, 0},
     {IDC_DEFINED_BY, "EDIT", "", 62, 43, 221, 12, kEdit},
     {S, "STATIC", "Date defined", 7, 63, 50, 8, 0},
     {IDC_DATE_DEFINED, "EDIT", "", 62, 61, 221, 12, kEdit}}};

std::vector<DialogItem> GeometryItems() {
    std::vector<DialogItem> items;
    const char* names[9] = {"TxRx", "TxRy", "TxRz", "TyRx", "TyRy", "TyRz", "TzRx", "TzRy", "TzRz"};
    // The id comes from kShownIds, not from IDC_FIRST_SHOWN + i, because two ids are swapped: i =
    // 2, TxRz, gets 1038 and i = 3, TyRx, gets 1037. The place still follows i, so TyRx sits at x
    // = 7, y = 7 + 13 = 20.
    for (int i = 0; i < 9; ++i)
        items.push_back({kShownIds[i], "BUTTON", names[i], static_cast<short>(7 + (i % 3) * 40),
                         static_cast<short>(7 + (i / 3) * 13), 38, 10, i == 0 ? kRadioFirst : kRadio});
    // WS_GROUP here closes the group of nine radio buttons.
    items.push_back({IDC_SAME_FOR_ALL, "BUTTON", "All T/R orientations use same geometry/waveform", 7, 48, 276, 10,
                     kCheck | mfc::WS_GROUP});
    // Adds one framed block of X, Y and Z boxes. The three ids must be consecutive, since each is
    // firstId + a. For the Rx block, x = 129 and a = 1 give IDC_RX_Y, 1032, at x = 149, y = 89,
    // with its "m" at x = 223.
    auto position = [&](const char* title, short x, int firstId) {
        items.push_back({S, "BUTTON", title, x, 62, 114, 58, mfc::BS_GROUPBOX});
        const char* axes[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            // The arithmetic is done in int, and a braced initialiser refuses a narrowing from int
            // to short, hence the casts.
            const short y = static_cast<short>(75 + a * 14);
            items.push_back({S, "STATIC", axes[a], static_cast<short>(x + 7), static_cast<short>(y + 2), 10, 8, 0});
            items.push_back({firstId + a, "EDIT", "", static_cast<short>(x + 20), y, 70, 12, kEdit});
            items.push_back({S, "STATIC", "m", static_cast<short>(x + 94), static_cast<short>(y + 2), 10, 8, 0});
        }
    };
    position("Tx Posn (w.r.t. alt.)", 7, IDC_TX_X);
    position("Rx Offset (w.r.t Tx)", 129, IDC_RX_X);
    items.push_back({S, "STATIC", "Waveform", 7, 124, 50, 8, 0});
    items.push_back({IDC_WAVEFORM, "EDIT", "", 7, 134, 216, 12, kReadOnly});
    items.push_back({IDC_DEFINE_WAVEFORM, "BUTTON", "Define...", 228, 133, 55, 14, kPush});
    return items;
}
const DialogTemplate kGeometry = {IDD_GEOMETRY, "Geometry/Waveform", 290, 152, "MS Sans Serif", 8, GeometryItems()};

// The labels and the frame have their own ids instead of S, so they can be addressed one by one. A
// combo box's height includes its dropped list, which is why 60 or 80 units fit into rows 18
// apart.
const DialogTemplate kNormalisation = {
    IDD_NORMALISATION, "Normalisation/Scaling ", 290, 150, "MS Sans Serif", 8,
    {{IDC_NORMALIZED_LABEL, "STATIC", "Waveform Normalised by:", 7, 9, 90, 8, 0},
     {IDC_NORMALIZED_BY, "COMBOBOX", "", 100, 7, 90, 60, kList},
     {IDC_PRIMARY_LABEL, "STATIC", "Receiver Primary Field:", 7, 27, 90, 8, 0},
     {IDC_PRIMARY_FIELD, "COMBOBOX", "", 100, 25, 90, 80, kList},
     {IDC_TIME_SCALING_BOX, "BUTTON", "Time Scaling", 7, 46, 276, 76, mfc::BS_GROUPBOX},
     {IDC_REAL_LABEL, "STATIC", "Half Period\n(real time)", 14, 58, 70, 18, 0},
     {IDC_HALF_REAL, "EDIT", "", 90, 60, 80, 12, kEdit},
     {IDC_NOMINAL_LABEL, "STATIC", "Half Period\n(nominal time)", 14, 80, 70, 18, 0},
     {IDC_HALF_NOMINAL, "EDIT", "", 90, 82, 80, 12, kEdit},
     {IDC_UNITS_LABEL, "STATIC", "Units", 14, 104, 70, 8, 0},
     {IDC_TIME_UNITS, "COMBOBOX", "", 90, 102, 80, 80, kList}}};

// Parse File is the default button, so Enter parses instead of closing the dialog with OK. The two
// count boxes take only typed digits. WS_THICKFRAME gives the dialog a sizing border.
const DialogTemplate kImport = {
    IDD_IMPORT, "Data Field Format", 400, 210, "MS Sans Serif", 8,
    {{S, "BUTTON", "Example Data File", 7, 4, 200, 34, mfc::BS_GROUPBOX},
     {IDC_EXAMPLE_FILE, "EDIT", "", 14, 17, 130, 12, kEdit},
     {IDC_EXAMPLE_BROWSE, "BUTTON", "Browse...", 148, 16, 52, 14, kPush},
     {S, "BUTTON", "Data File Properties", 212, 4, 181, 48, mfc::BS_GROUPBOX},
     {IDC_GEOSOFT, "BUTTON", "Geosoft data format", 219, 15, 100, 10, kCheck},
     {S, "STATIC", "Number of comment lines", 219, 28, 100, 8, 0},
     {IDC_COMMENT_LINES, "EDIT", "", 325, 26, 30, 12, kEdit | mfc::ES_NUMBER},
     {S, "STATIC", "Number of items per record", 219, 40, 100, 8, 0},
     {IDC_ITEMS, "EDIT", "", 325, 38, 30, 12, kEdit | mfc::ES_NUMBER},
     {IDC_RESET_FIELDS, "BUTTON", "Reset Fields", 7, 42, 60, 14, kPush},
     {IDC_PARSE, "BUTTON", "Parse File", 72, 42, 60, 14, mfc::BS_DEFPUSHBUTTON | mfc::WS_TABSTOP},
     {IDC_GRID, "KstGrid", "", 7, 60, 386, 126, mfc::WS_BORDER | mfc::WS_TABSTOP},
     {mfc::IDOK, "BUTTON", "OK", 288, 190, 50, 14, kPush},
     {mfc::IDCANCEL, "BUTTON", "Cancel", 343, 190, 50, 14, kPush}},
    mfc::WS_THICKFRAME};

// The two plot check boxes and the amplitude controls share the area that starts at y = 152, so
// only one set can be visible at a time. LBS_SORT orders the list by name, so a row's index is not
// its order of insertion and shifts when names are added. LBS_NOTIFY sends selection changes to
// the dialog.
const DialogTemplate kWaveformDefinition = {
    IDD_WAVEFORM_DEFINITION, "Waveform Definition", 366, 285, "MS Sans Serif", 8,
    {{IDC_WF_LIST, "LISTBOX", "", 7, 7, 90, 120, mfc::LBS_SORT | mfc::LBS_NOTIFY | mfc::WS_VSCROLL | mfc::WS_BORDER | mfc::WS_TABSTOP},
     {IDC_WF_NEW, "BUTTON", "&New", 7, 131, 28, 14, kPush},
     {IDC_WF_SAVE_AS, "BUTTON", "Save &As", 38, 131, 31, 14, kPush},
     {IDC_WF_DELETE, "BUTTON", "&Delete", 72, 131, 25, 14, kPush},
     {S, "BUTTON", "", 102, 3, 257, 125, mfc::BS_GROUPBOX},
     {IDC_WF_CHART, "KstChart", "Time (ms)", 106, 10, 249, 114, 0},
     {IDC_WF_PLOT_INDIVIDUAL, "BUTTON", "plot indiv freq", 7, 152, 90, 10, kCheck},
     {IDC_WF_PLOT_SUM, "BUTTON", "plot sum freq", 7, 164, 90, 10, kCheck},
     {IDC_WF_UNITS_LABEL, "STATIC", "Amplitude units", 7, 152, 90, 8, 0},
     {IDC_WF_UNITS, "COMBOBOX", "", 7, 162, 90, 100, kList},
     {IDC_WF_REAL_LABEL, "STATIC", "Real amp [nV/amp/m^2]:", 7, 180, 90, 8, 0},
     {IDC_WF_REAL_AMP, "EDIT", "", 7, 190, 90, 12, kEdit},
     {IDC_WF_NOMINAL_LABEL, "STATIC", "Nominal amplitude:", 7, 206, 90, 8, 0},
     {IDC_WF_NOMINAL_AMP, "EDIT", "", 7, 216, 90, 12, kEdit},
     {IDC_WF_WAVEFORM_GRID, "KstGrid", "", 102, 132, 127, 127, mfc::WS_BORDER | mfc::WS_TABSTOP},
     {IDC_WF_WINDOWS_GRID, "KstGrid", "", 232, 132, 127, 127, mfc::WS_BORDER | mfc::WS_TABSTOP},
     {mfc::IDOK, "BUTTON", "OK", 252, 264, 50, 14, mfc::BS_DEFPUSHBUTTON | mfc::WS_TABSTOP},
     {mfc::IDCANCEL, "BUTTON", "Cancel", 309, 264, 50, 14, kPush}}};

// OK is the default button, so a name can be typed and confirmed with Enter.
const DialogTemplate kWaveformName = {
    IDD_WAVEFORM_NAME, "Waveform Name", 186, 62, "MS Sans Serif", 8,
    {{S, "BUTTON", "Name", 7, 4, 172, 30, mfc::BS_GROUPBOX},
     {IDC_WAVEFORM_NAME, "EDIT", "", 14, 16, 158, 12, kEdit},
     {mfc::IDOK, "BUTTON", "OK", 72, 41, 50, 14, mfc::BS_DEFPUSHBUTTON | mfc::WS_TABSTOP},
     {mfc::IDCANCEL, "BUTTON", "Cancel", 129, 41, 50, 14, kPush}}};

// The edit box has no ES_NUMBER, unlike the count boxes of "Data Field Format", so it takes any
// text and turning that into a number is left to the dialog's code.
const DialogTemplate kInsertNRows = {
    IDD_INSERT_N_ROWS, "Insert n rows", 183, 71, "MS Sans Serif", 8,
    {{S, "BUTTON", "number Rows", 7, 7, 110, 34, mfc::BS_GROUPBOX},
     {IDC_INSERT_ROWS, "EDIT", "", 16, 20, 90, 12, kEdit},
     {mfc::IDOK, "BUTTON", "OK", 126, 7, 50, 14, mfc::BS_DEFPUSHBUTTON | mfc::WS_TABSTOP},
     {mfc::IDCANCEL, "BUTTON", "Cancel", 126, 26, 50, 14, kPush}}};

// Each registration gets a template's address, so the templates must be static objects. They must
// also be defined above this line: objects in one source file are initialised in order of
// definition, and these constructors would otherwise see templates not yet built.
mfc::DialogTemplateRegistration r1(&kGeneral), r2(&kDescription), r3(&kGeometry), r4(&kNormalisation), r5(&kImport),
    r6(&kWaveformDefinition), r7(&kWaveformName), r8(&kInsertNRows);

} // namespace

// Keeps the templates' module linked into the program.
void LinkTemplates() {}

} // namespace taskel1
