// The ids of taskel1's dialogs and their controls.
#pragma once

namespace taskel1 {

enum : unsigned {
    IDD_GENERAL = 106, IDD_DESCRIPTION = 107, IDD_GEOMETRY = 108, IDD_NORMALISATION = 109, IDD_IMPORT = 129
};

// General page.
enum : int {
    IDC_FILE = 1000, IDC_TIME_DOMAIN = 1001, IDC_FREQ_DOMAIN = 1002, IDC_DATA_FORMAT = 1005, IDC_DEFINE_FORMAT = 1006,
    IDC_SAVE = 1007, IDC_SAVE_AS = 1008, IDC_CLEAR = 1010, IDC_BROWSE = 1013, IDC_FIRST_COMBINATION = 1032
};
// Description page.
enum : int { IDC_VERSION = 1001, IDC_DEFINED_BY = 1002, IDC_NAME = 1004, IDC_DATE_DEFINED = 1005 };
// Geometry page; the radio buttons' ids in their tab order (TxRz and TyRx
// have each other's places).
enum : int {
    IDC_WAVEFORM = 1003, IDC_DEFINE_WAVEFORM = 1004, IDC_TX_X = 1028, IDC_TX_Y = 1029, IDC_TX_Z = 1030,
    IDC_RX_X = 1031, IDC_RX_Y = 1032, IDC_RX_Z = 1033, IDC_SAME_FOR_ALL = 1034, IDC_FIRST_SHOWN = 1035
};
inline constexpr int kShownIds[9] = {1035, 1036, 1038, 1037, 1039, 1040, 1041, 1042, 1043};
// Normalisation page.
enum : int {
    IDC_NORMALIZED_BY = 1002, IDC_PRIMARY_FIELD = 1003, IDC_TIME_UNITS = 1004, IDC_HALF_REAL = 1007,
    IDC_HALF_NOMINAL = 1008, IDC_TIME_SCALING_BOX = 1012, IDC_PRIMARY_LABEL = 1014, IDC_UNITS_LABEL = 1015,
    IDC_REAL_LABEL = 1018, IDC_NORMALIZED_LABEL = 1019, IDC_NOMINAL_LABEL = 1020
};
// Data Field Format dialog.
enum : int {
    IDC_COMMENT_LINES = 1009, IDC_ITEMS = 1010, IDC_GEOSOFT = 1011, IDC_EXAMPLE_FILE = 1012, IDC_EXAMPLE_BROWSE = 1013,
    IDC_PARSE = 1014, IDC_GRID = 1015, IDC_RESET_FIELDS = 1016
};

} // namespace taskel1
