// rdxc_names.h: every name and fixed text of the plug-in that a host, an
// operator or a settings file meets, listed once. They are part of the
// interface and frozen: hosts find the windows and their controls by these
// objectName values and read the texts, the settings file outlives versions
// of the library, and a host's log table and records carry the band texts,
// column names and main prefixes below. Change none of them.
//
// C++ only and free of Qt, so that every layer of the library and any C++
// host can use it; the C interface itself is rdxc.h.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rdxc {

// ---------------------------------------------------------------- the contest's texts

// The nine band texts the windows know (DigiBand, the band in MHz), in
// band-button order. A band's place here, 1 to 9, is its button number in
// the oblast window and the value stored as CurrentBand.
inline constexpr std::array<std::string_view, 9> kBandNames = {"1.8", "3.5", "7", "10", "14", "18", "21", "24", "28"};

// The six bands that have a line in the statistics grid, rows 1 to 6; the
// grid labels them by wavelength (kGridRowLabels).
inline constexpr std::array<std::string_view, 6> kGridBands = {"1.8", "3.5", "7", "14", "21", "28"};

// The entities that count by their main prefix rather than their DXCC
// prefix, as a colon list: a host gives such a station the entity itself as
// MainPrefix.
inline constexpr std::string_view kMainPrefixEntities = ":IT9:4U1V:JW/B:TA1:Z6:";

// The columns of the host's log table that a recount reads, in reading order
// (names matched without regard to letter case). kLogColumns[LogColumn::X]
// is the name of column X.
enum class LogColumn : std::size_t { QSOReportRecived, DXCCPrefix, MainPrefix, CallSign, DigiBand, QSOMode, Continent };
inline constexpr std::size_t kLogColumnCount = 7;
inline constexpr std::array<const char*, kLogColumnCount> kLogColumns = {
    "QSOReportRecived", "DXCCPrefix", "MainPrefix", "CallSign", "DigiBand", "QSOMode", "Continent"};

// ---------------------------------------------------------------- the description record

inline constexpr std::string_view kPluginName = "Russian DX Contest";
inline constexpr std::string_view kPluginKind = "tolmar_contest";

// ---------------------------------------------------------------- the statistics window

inline constexpr const char* kStatisticsWindowName = "fmMainForm";
// The caption is TitleText followed by this.
inline constexpr const char* kStatisticsTitleSuffix = " in Russian DX Contest";
inline constexpr const char* kGridName = "StringGrid1";
inline constexpr const char* kScoreLabelName = "Label1";
inline constexpr const char* kButtonPanelName = "Panel1";
inline constexpr const char* kRecalcActionName = "RecalcStatistic";
inline constexpr const char* kRecalcActionCaption = "Recalc Statistic";
inline constexpr const char* kRecalcButtonName = "RzBitBtn1";
inline constexpr const char* kRecalcButtonCaption = "Recalc";
inline constexpr const char* kOblastButtonName = "RzBitBtn2";
inline constexpr const char* kOblastButtonCaption = "RU Oblast";
// Row 0 of the grid, columns 0 to 4.
inline constexpr std::array<const char*, 5> kGridHeader = {"Band", "QSOs", "Points", "RU Oblast", "DXCC"};
// Column 0 of the grid, rows 0 to 7: the bands by wavelength, then the totals.
inline constexpr std::array<const char*, 8> kGridRowLabels = {"Band", "160", "80", "40", "20", "15", "10", "Total"};
// The score label reads kScoreLinePrefix + "P*(O+D)=S": total points, total
// oblasts, total DXCC, score, in plain decimal.
inline constexpr std::string_view kScoreLinePrefix = "Score: ";

// ---------------------------------------------------------------- the oblast window

inline constexpr const char* kOblastWindowName = "fmDomList";
inline constexpr const char* kOblastWindowTitle = "RU Oblast";
inline constexpr const char* kBandBarName = "Panel2";
// The band buttons are this followed by their number, 1 to 9.
inline constexpr const char* kBandButtonPrefix = "RzBitBtn";
inline constexpr const char* kOblastListName = "LV1";
inline constexpr const char* kSplitterName = "spl1";

// ---------------------------------------------------------------- messages

// The title of the error boxes.
inline constexpr const char* kErrorBoxTitle = "Russian DX Contest";
// A recount of a table without one of the columns: kFieldNotFound[0] + the
// column's name + kFieldNotFound[1].
inline constexpr std::array<std::string_view, 2> kFieldNotFound = {"LogQuery: Field '", "' not found"};

// ---------------------------------------------------------------- settings

// The settings file is named after the host program; one group per window,
// named after its class in the original program.
inline constexpr const char* kStatisticsSection = "TfmMainForm";
inline constexpr const char* kOblastSection = "TfmDomList";
inline constexpr const char* kLeftKey = "Left";
inline constexpr const char* kTopKey = "Top";
inline constexpr const char* kWidthKey = "Width";    // the oblast window only
inline constexpr const char* kHeightKey = "Height";  // the oblast window only
inline constexpr const char* kWindowStateKey = "WindowState";  // the statistics window only
// The oblast window's last band, a number 0 to 9, kept in the statistics
// window's group.
inline constexpr const char* kCurrentBandKey = "CurrentBand";

}  // namespace rdxc
