// One open contest, the model that the two windows observe: the host's record
// as its latest call (or a recount) left it, the scoring state, and the lines
// of the oblast directory. The entry points score the record's QSO here; a
// recount empties the state and hands its rows in as views of its buffer.
// Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "directory.h"
#include "logrows.h"
#include "qso.h"
#include "rdxc.h"
#include "scoring.h"
#include "statistics.h"

namespace rdxc {

// What a window is told of its contest. Every call comes on the host's
// thread, from inside the contest's own operation, and must not end the
// contest or an observer.
class ContestObserver {
 public:
  // A recount starts: the figures are empty until figuresChanged.
  virtual void recountStarted() {}
  // The figures may have changed: after every logged QSO, a duplicate
  // included, and after a finished recount.
  virtual void figuresChanged() {}
  // The contest moved to band number band, 1 to 9 (its place in kBandNames):
  // the band of a counted QSO, or of the record when a recount starts.
  virtual void bandFollowed(int band) { (void)band; }

 protected:
  ~ContestObserver() = default;
};

// Returns the number, 1 to 9, of band among kBandNames once trimmed of codes
// 0 to 32, byte for byte; 0 when it is none of them.
int BandNumber(std::string_view band);

// A recount of fewer rows than this is sorted and counted on one thread:
// below it, starting threads costs about what they save.
inline constexpr std::size_t kParallelRows = 200'000;
// The counting waits mostly on memory, the rows being read in call order:
// up to this many threads still shorten it.
inline constexpr std::size_t kMostRecountParts = 16;

// Returns how many threads a recount of rows rows shares its work among.
std::size_t RecountParts(std::size_t rows);

class Contest {
 public:
  // record: the host's record of the _Run that opens the contest, copied
  // whole; directory: the oblast directory as read for this contest.
  Contest(const TContestData& record, OblastDirectory directory);
  Contest(const Contest&) = delete;
  Contest& operator=(const Contest&) = delete;

  // Copies the host's whole record in one block, the first step of _AddQSO,
  // _GetScore and _GrabNumber. The host's record is only read.
  void TakeRecord(const TContestData& record);
  // The record as the host's latest call left it, or a recount since.
  const TContestData& record() const { return record_; }

  // Counts the record's QSO (_AddQSO): its points, or -1 for a duplicate.
  // Observers follow its band when it counted, and learn of new figures.
  int32_t AddQso();
  // The answer AddQso would give, counting nothing (_GetScore).
  int32_t TryQso();
  // The directory's value for the record's MainPrefix, or empty (_GrabNumber).
  // The view lives as long as the contest.
  std::string_view LookupOblast() const;
  // Observers follow the record's band, when it is one of the nine.
  void FollowRecordBand();

  // A recount, in this order: StartRecount; the log is read, WriteRow
  // writing its first row as far as its columns go; CountRows with every
  // row; FinishRecount. A failure ends it at that point.
  //
  // Empties the scoring state, tells the observers, and follows the record's band.
  void StartRecount();
  // Writes the first columns texts of row into the record, Continent upper-cased.
  void WriteRow(const LogRow& row, std::size_t columns = kLogColumnCount);
  // Counts rows in their order, with the own station of the record. The
  // record keeps the texts of the last row reached (DigiBand until
  // FinishRecount); the observers follow the band of the last counted row
  // that has one, once, at the end. parts: the bounds of ranges of calls
  // that SortByCall gave, counted on threads of their own (see RunParts)
  // when there are two or more and nothing is counted yet.
  void CountRows(const LogRows& rows, const std::vector<std::size_t>& parts = {});
  // Puts band back into the record's DigiBand and indexes the QSOs counted;
  // the figures are complete. Called once the rows are gone, so that the
  // index does not add to their memory.
  void FinishRecount(std::string_view band);

  // The figures of the statistics grid and the score line.
  StatisticsView Statistics() const { return ShowStatistics(scoring_.StatList()); }
  const Scoring& scoring() const { return scoring_; }
  const OblastDirectory& directory() const { return directory_; }

  // observer hears of this contest until it is removed. REQUIRES: an
  // observer is removed before it is destroyed.
  void AddObserver(ContestObserver* observer);
  void RemoveObserver(ContestObserver* observer);

 private:
  Qso RecordQso() const;
  void CountParts(const LogRows& rows, const std::vector<std::size_t>& parts);
  void Follow(int band);

  TContestData record_;
  Scoring scoring_;
  OblastDirectory directory_;
  std::vector<ContestObserver*> observers_;
};

}  // namespace rdxc
