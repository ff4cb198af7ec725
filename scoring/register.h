// The worked-station register: every QSO counted since the window opened or
// the log was last recounted, and the duplicate rule over it. A station counts
// once per band and mode; call, band and mode compare byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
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
// The keys sit packed in large blocks in counting order. QSOs counted in call
// order from an empty register (a recount's) stay a sorted run: a sparse
// table of every 32nd key finds a call there in a binary search over a small
// array and a short walk, so a million QSOs cost no index of their own. Every
// later QSO goes into a table of 8-byte slots, where a probe touches two
// cache lines at most. QSOs counted in call order are indexed late, in one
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
  // Indexes the QSOs counted in call order so far; afterwards every lookup is
  // one probe. Lookups do it themselves when they need to.
  void Index() const;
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
  // Every key is in the sorted run: none waits, none is in slots_.
  bool InSortedRunOnly() const { return !Pending() && indexed_ == 0; }
  std::string_view RunCall() const;
  bool InTable(std::string_view key, uint64_t hash) const;
  bool InSorted(const Key& key) const;
  void Seal() const;
  void HashPending() const;
  static uint64_t CallHead(std::string_view call);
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
  // One key in this many of the sorted run is in its sparse table.
  static constexpr std::size_t kFenceEvery = 32;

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
  // no slot; fenceHeads_[i] is the call head of the key at fenceOffsets_[i].
  mutable uint64_t sortedEnd_ = 0;
  mutable std::size_t sortedKeys_ = 0;
  mutable std::vector<uint64_t> fenceHeads_;
  mutable std::vector<uint64_t> fenceOffsets_;
};

}  // namespace rdxc
