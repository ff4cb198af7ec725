// The worked-station register: every QSO counted since the window opened or
// the log was last recounted, and the duplicate rule over it. A station counts
// once per band and mode; call, band and mode compare byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rdxc {

// One QSO as the register sees it: the texts exactly as the record holds them.
struct TQSO {
  std::string_view Call;
  std::string_view Band;
  std::string_view Mode;
};

// The register answers exactly what a binary search over call-sign order
// followed by a scan of the call's run answers in a sorted register, but
// through one hash probe, so neither a QSO nor the recount re-sorts anything.
//
// The keys sit packed in large blocks in counting order, and tables of
// 8-byte slots index them: a million QSOs take a few tens of megabytes and a
// probe touches two cache lines at most. QSOs counted in call order from an
// empty register (a recount's) stay a sorted run, indexed late, in one pass,
// in ranges of calls that may be indexed side by side; every later QSO goes
// into a table of its own. QSOs counted in call order are indexed late, in one
// pass: until then a duplicate of one of them can only be in the run of its
// own call, at the end of the blocks.
class QsoRegister {
 public:
  // Returns true iff a QSO with this call, band and mode was counted.
  bool IsDuplicate(const TQSO& qso) const;
  // Counts the QSO unless it is a duplicate; returns true iff it was counted.
  bool AppendIfNew(const TQSO& qso);
  // Counts the QSO, which comes in call order after those counted since
  // the last lookup: a recount's. REQUIRES: !IsDuplicate(qso).
  void AppendInCallOrder(const TQSO& qso);
  // Takes over every QSO of later, which follow those of this register in
  // call order. REQUIRES: both were filled by AppendInCallOrder alone since
  // they were last empty, both indexed since or neither, and no call of
  // later comes before one of this.
  void AppendRegister(QsoRegister&& later);
  // Calls piece(i) for every i below count, maybe on threads of the caller's.
  using Runner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& piece)>;
  // Indexes the QSOs counted in call order so far; afterwards every lookup is
  // one probe. Lookups do it themselves when they need to. The ranges that
  // AppendRegister joined are indexed apart, through run when it is given.
  void Index(const Runner& run = {}) const;
  void Clear();
  std::size_t size() const { return size_; }

 private:
  // A key is the three texts each behind its length byte (cut to 255), so
  // that no choice of bytes makes two triples collide.
  struct Key {
    char bytes[3 * 256];
    std::size_t size = 0;
    std::string_view view() const { return {bytes, size}; }
    std::string_view call() const { return {bytes + 1, static_cast<unsigned char>(bytes[0])}; }
  };
  static void Encode(const TQSO& qso, Key& key);
  static uint64_t Hash(std::string_view key);
  static std::size_t SlotsFor(std::size_t keys);
  std::string_view Stored(uint64_t offset) const;
  uint64_t End() const;
  uint64_t Skip(uint64_t offset) const;
  bool Pending() const { return indexedEnd_ != End(); }
  std::string_view RunCall() const;
  bool InTable(std::string_view key, uint64_t hash) const;
  bool InSorted(const Key& key) const;
  struct Segment;
  void Seal(const Runner& run) const;
  void IndexSegment(Segment& segment) const;
  void HashPending() const;
  static std::string_view CallOf(std::string_view key);
  bool Contains(const Key& key) const;
  void Add(const Key& key);
  uint64_t Store(const Key& key);
  void Put(uint64_t offset, uint64_t hash) const;
  void Grow(std::size_t slots) const;

  // A key's offset counts kBlock bytes per block; a slot is 0 when empty,
  // else the hash's top 24 bits over (offset + 1) in 40 bits.
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static constexpr int kOffsetBits = 40;
  // Beyond this many keys of one call the run is indexed instead of walked.
  static constexpr std::size_t kLongestRun = 16;

  std::vector<std::string> blocks_;  // each reserved to kBlock, never regrown
  std::size_t size_ = 0;
  // The index is a cache over blocks_, brought up to date from const lookups.
  mutable std::vector<uint64_t> slots_;
  mutable uint64_t indexedEnd_ = 0;  // every key before this offset is in slots_
  mutable std::size_t indexed_ = 0;  // how many keys slots_ holds
  // The keys after indexedEnd_ came in call order; those of the last call
  // start at runStart_.
  mutable uint64_t runStart_ = 0;
  mutable std::size_t runKeys_ = 0;
  // The keys before sortedEnd_ (sortedKeys_ of them) are the sorted run, in
  // no slot of slots_ but in segments: ranges of it in call order, each
  // with slots of its own (as in slots_, the offset counted from begin).
  // Before the run is indexed, segments_ holds the ranges that were joined.
  struct Segment {
    uint64_t begin = 0;
    uint64_t end = 0;
    std::size_t keys = 0;
    std::vector<uint64_t> table;
    std::string first;  // the call of its first key, so that a lookup reads no key to pick it
  };
  mutable uint64_t sortedEnd_ = 0;
  mutable std::size_t sortedKeys_ = 0;
  mutable std::vector<Segment> segments_;
};

}  // namespace rdxc
