// The process numbers: each step of the processing chain is a process
// document whose id is its command number.
#pragma once

inline constexpr long kConversionProcessId = 701;     // ASCII-to-binary conversion
inline constexpr long kWaveBasisProcessId = 702;
inline constexpr long kDeconvolutionProcessId = 703;
inline constexpr long kCdiProcessId = 704;
inline constexpr long kAnomalyPickerProcessId = 705;
inline constexpr long kInverterProcessId = 706;
inline constexpr long kEditorProcessId = 708;         // the external descriptor editor
inline constexpr long kBodiesProcessId = 711;         // bodies over the CDIs
