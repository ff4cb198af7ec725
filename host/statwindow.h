// The plug-in's windows read from the host's side, the way a logging program
// (or an operator) sees them: the statistics window found from the handle
// that _Run returns, its grid and score line read by object name, its two
// buttons clicked, and the oblast window found once it is open.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rdxc::host {

// One line of the statistics grid, as its cells read.
struct GridLine {
  std::string label;  // "160" ... "10", "Total"
  std::string band;   // the band text of the line ("1.8" ...), empty for Total
  std::array<std::string, 4> cells;  // QSOs, Points, RU Oblast, DXCC; blank where the window shows nothing
  // A cell as a number; a blank cell is 0.
  long long Number(int column) const;
};

struct Figures {
  std::string title;
  std::array<std::string, 5> header;
  std::vector<GridLine> bands;  // the six band lines, 160 m first
  GridLine total;
  std::string scoreLine;        // "Score: P*(O+D)=S"
  std::optional<long long> score;  // S, when the line reads so
};

// Indices of GridLine::cells.
enum Column { kQsos = 0, kPoints = 1, kOblasts = 2, kDxcc = 3 };

// Lets deferred deletes, repaints and the plug-in's queued work run.
void RunEvents();

// The widget behind a handle that _Run returned; null for an unknown one.
QWidget* FindWindow(intptr_t handle);

// Reads the grid (objectName "StringGrid1") and score line ("Label1").
// Returns nullopt when the window lacks them.
std::optional<Figures> ReadFigures(QWidget* window);

// Reads the grid's total line alone, the cheap read after each QSO.
std::optional<GridLine> ReadTotalLine(QWidget* window);

// Clicks the window's button of that name (RzBitBtn1 Recalc, RzBitBtn2 RU
// Oblast). Returns false when there is none.
bool ClickButton(QWidget* window, const char* name);

// The open oblast window (objectName "fmDomList"), or null.
QWidget* FindOblastWindow();

// Presses the oblast window's band button whose caption is band.
bool SelectOblastBand(QWidget* oblastWindow, const std::string& band);

// The texts of the plug-in's error boxes on screen; closes them.
std::vector<std::string> TakeErrorBoxes();

// Writes a picture of window to file.
bool SavePicture(QWidget* window, const QString& file, std::string* error);

}  // namespace rdxc::host
