#include "logger.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include "bands.h"
#include "import.h"
#include "rdxc_names.h"
#include "statwindow.h"

namespace rdxc::host {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString PointsText(int32_t points) {
  if (points == -1) return QStringLiteral("duplicate");
  return QStringLiteral("%1 points").arg(points);
}

}  // namespace

LoggerWindow::LoggerWindow(const PluginLibrary& plugin, const CountryFile& countries, const Station& station,
                           LogDatabase& db, QWidget* parent)
    : QWidget(parent), plugin_(plugin), countries_(countries), station_(station), db_(db) {
  setObjectName(QStringLiteral("rdxcLogger"));
  setWindowTitle(Q(station.call) + QStringLiteral(" - rdxc-host logger"));

  call_ = new QLineEdit(this);
  call_->setObjectName(QStringLiteral("callEdit"));
  band_ = new QComboBox(this);
  band_->setObjectName(QStringLiteral("bandBox"));
  for (std::string_view band : kBandNames) band_->addItem(QString::fromLatin1(band.data(), band.size()));
  band_->setCurrentText(QStringLiteral("14"));
  mode_ = new QComboBox(this);
  mode_->setObjectName(QStringLiteral("modeBox"));
  mode_->addItems({QStringLiteral("CW"), QStringLiteral("PH"), QStringLiteral("RY"), QStringLiteral("DG")});
  exchange_ = new QLineEdit(this);
  exchange_->setObjectName(QStringLiteral("exchangeEdit"));
  points_ = new QLabel(this);
  points_->setObjectName(QStringLiteral("pointsLabel"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLabel"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("logList"));
  list_->setFocusPolicy(Qt::NoFocus);

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Call"), call_);
  auto* bandMode = new QHBoxLayout;
  bandMode->addWidget(band_);
  bandMode->addWidget(mode_);
  fields->addRow(QStringLiteral("Band, mode"), bandMode);
  fields->addRow(QStringLiteral("Exchange"), exchange_);
  fields->addRow(QStringLiteral("Points"), points_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(status_);
  layout->addWidget(list_);
  resize(360, 320);

  connect(call_, &QLineEdit::textEdited, this, [this] { CallEdited(); });
  connect(exchange_, &QLineEdit::textEdited, this, [this] {
    exchangeTyped_ = true;
    Refresh();
  });
  connect(band_, &QComboBox::currentTextChanged, this, [this] { Refresh(); });
  connect(mode_, &QComboBox::currentTextChanged, this, [this] {
    if (!exchangeTyped_) CallEdited();
    Refresh();
  });
  connect(call_, &QLineEdit::returnPressed, this, [this] { LogQso(); });
  connect(exchange_, &QLineEdit::returnPressed, this, [this] { LogQso(); });
  auto* quit = new QShortcut(QKeySequence::Quit, this);
  connect(quit, &QShortcut::activated, this, [this] { close(); });

  std::string error;
  if (const auto qsos = db_.ReadAll(&error)) {
    for (const HostQso& qso : *qsos) AddToList(qso, 0);
    status_->setText(QStringLiteral("%1 QSOs in the log").arg(qsos->size()));
  }
  call_->setFocus();
}

std::string LoggerWindow::Rst() const { return mode_->currentText() == QLatin1String("PH") ? "59" : "599"; }

HostQso LoggerWindow::CurrentQso() const {
  HostQso qso;
  qso.call = call_->text().trimmed().toUpper().toStdString();
  qso.band = band_->currentText().toStdString();
  qso.mode = mode_->currentText().toStdString();
  qso.received = exchange_->text().trimmed().toStdString();
  ResolveWorked(countries_, qso);
  return qso;
}

void LoggerWindow::CallEdited() {
  const int cursor = call_->cursorPosition();
  call_->setText(call_->text().toUpper());
  call_->setCursorPosition(cursor);
  if (!exchangeTyped_) {
    HostQso qso = CurrentQso();
    std::string code;
    if (!qso.call.empty()) {
      const TContestData record = MakeRecord(station_, &qso);
      uint8_t slot[256] = {};
      plugin_.GrabNumber(&record, slot);
      code = ReadSlot(slot);
    }
    exchange_->setText(qso.call.empty() ? QString() : Q(Rst() + " " + code));
  }
  Refresh();
}

void LoggerWindow::Refresh() {
  const HostQso qso = CurrentQso();
  if (qso.call.empty()) {
    points_->clear();
    return;
  }
  const TContestData record = MakeRecord(station_, &qso);
  const QString where = qso.dxccPrefix.empty() ? QStringLiteral("unknown entity")
                                               : Q(qso.dxccPrefix + " " + qso.continent + ", " + qso.mainPrefix);
  points_->setText(PointsText(plugin_.GetScore(&record)) + QStringLiteral("  (") + where + QLatin1Char(')'));
}

void LoggerWindow::LogQso() {
  HostQso qso = CurrentQso();
  if (qso.call.empty()) {
    status_->setText(QStringLiteral("Enter a call first"));
    return;
  }
  const QDateTime now = QDateTime::currentDateTimeUtc();
  qso.date = now.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  qso.time = now.toString(QStringLiteral("HHmm")).toStdString();
  qso.khz = BandLowerEdgeKHz(qso.band).value_or(0);
  qso.sent = Rst() + " " + QStringLiteral("%1").arg(logged_ + 1, 4, 10, QLatin1Char('0')).toStdString();
  std::string error;
  if (!db_.Insert(qso, &error)) {
    status_->setText(Q(error));
    return;
  }
  const TContestData record = MakeRecord(station_, &qso);
  const int32_t points = plugin_.AddQSO(&record);
  ++logged_;
  AddToList(qso, points);
  status_->setText(Q(qso.call) + QStringLiteral(" logged: ") + PointsText(points));
  call_->clear();
  exchange_->clear();
  points_->clear();
  exchangeTyped_ = false;
  call_->setFocus();
}

void LoggerWindow::AddToList(const HostQso& qso, int32_t points) {
  QString text = Q(qso.time + " " + qso.band + " " + qso.mode + " " + qso.call + " " + qso.received);
  if (points != 0) text += QStringLiteral("  ") + PointsText(points);
  list_->insertItem(0, text);
}

void LoggerWindow::closeEvent(QCloseEvent* event) {
  if (!released_) {
    plugin_.Release();
    released_ = true;
  }
  event->accept();
}

}  // namespace rdxc::host
