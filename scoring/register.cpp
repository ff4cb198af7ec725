#include "register.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace rdxc {

void QsoRegister::Encode(const TQSO& qso, Key& key) {
  key.size = 0;
  for (std::string_view part : {qso.Call, qso.Band, qso.Mode}) {
    // Texts come from 255-byte slots or are cut to them; keep the rule total.
    const std::size_t n = std::min<std::size_t>(part.size(), 255);
    key.bytes[key.size++] = static_cast<char>(n);
    if (n != 0) std::memcpy(key.bytes + key.size, part.data(), n);
    key.size += n;
  }
}

uint64_t QsoRegister::Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

std::size_t QsoRegister::SlotsFor(std::size_t keys) {
  // At most seven slots in ten in use: a probe seldom walks far.
  std::size_t slots = 16;
  while (slots / 10 * 7 < keys) slots *= 2;
  return slots;
}

std::string_view QsoRegister::Stored(uint64_t offset) const {
  const char* key = blocks_[offset / kBlock].data() + offset % kBlock;
  std::size_t size = 0;
  for (int part = 0; part < 3; ++part) size += 1 + static_cast<unsigned char>(key[size]);
  return {key, size};
}

uint64_t QsoRegister::End() const {
  return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlock + blocks_.back().size();
}

uint64_t QsoRegister::Skip(uint64_t offset) const {
  // A block's unused tail holds no key: the next one starts the next block.
  if (offset != End() && offset % kBlock >= blocks_[offset / kBlock].size()) offset = (offset / kBlock + 1) * kBlock;
  return offset;
}

std::string_view QsoRegister::RunCall() const {
  const std::string_view key = Stored(runStart_);
  return key.substr(1, static_cast<unsigned char>(key[0]));
}

void QsoRegister::Put(uint64_t offset, uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = (hash >> kOffsetBits << kOffsetBits) | (offset + 1);
}

bool QsoRegister::InTable(std::string_view key, uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const uint64_t tag = hash >> kOffsetBits;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return false;
    if (slot >> kOffsetBits == tag && Stored((slot & ((uint64_t{1} << kOffsetBits) - 1)) - 1) == key) return true;
  }
}

void QsoRegister::Grow(std::size_t slots) const {
  slots_.assign(slots, 0);
  indexedEnd_ = sortedEnd_;
  indexed_ = 0;
  HashPending();
}

std::string_view QsoRegister::CallOf(std::string_view key) { return key.substr(1, static_cast<unsigned char>(key[0])); }

void QsoRegister::IndexSegment(Segment& segment) const {
  if (Skip(segment.begin) < segment.end) segment.first = CallOf(Stored(Skip(segment.begin)));
  segment.table.assign(SlotsFor(segment.keys), 0);
  // A batch of keys at a time, their slots asked for first, so that the
  // cache misses overlap.
  constexpr std::size_t kBatch = 16;
  uint64_t offsets[kBatch];
  uint64_t hashes[kBatch];
  const std::size_t mask = segment.table.size() - 1;
  for (uint64_t at = Skip(segment.begin); at < segment.end;) {
    std::size_t n = 0;
    for (; n < kBatch && at < segment.end; ++n) {
      const std::string_view key = Stored(at);
      offsets[n] = at;
      hashes[n] = Hash(key);
      __builtin_prefetch(&segment.table[hashes[n] & mask], 1);
      at = Skip(at + key.size());
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t slot = hashes[i] & mask;
      while (segment.table[slot] != 0) slot = (slot + 1) & mask;
      segment.table[slot] = (hashes[i] >> kOffsetBits << kOffsetBits) | (offsets[i] - segment.begin + 1);
    }
  }
}

void QsoRegister::Seal(const Runner& run) const {
  const uint64_t end = End();
  // The ranges that were counted apart are indexed apart, each on a thread
  // of its own where the caller gives threads.
  if (segments_.empty() || segments_.back().end != end) {
    std::size_t before = 0;
    for (const Segment& segment : segments_) before += segment.keys;
    segments_.push_back(Segment{segments_.empty() ? 0 : segments_.back().end, end, size_ - before, {}, {}});
  }
  const auto piece = [this](std::size_t i) { IndexSegment(segments_[i]); };
  if (run && segments_.size() > 1)
    run(segments_.size(), piece);
  else
    for (std::size_t i = 0; i < segments_.size(); ++i) piece(i);
  sortedEnd_ = end;
  sortedKeys_ = size_;
  indexedEnd_ = end;
  runKeys_ = 0;
}

bool QsoRegister::InSorted(const Key& key) const {
  const std::string_view call = key.call();
  // The segments hold ranges of calls in order: the key can only be in the
  // last one that starts at or before its call.
  const auto after = std::upper_bound(segments_.begin() + 1, segments_.end(), call,
                                      [](std::string_view text, const Segment& segment) { return text < segment.first; });
  const Segment& segment = *(after - 1);
  const uint64_t hash = Hash(key.view());
  const std::size_t mask = segment.table.size() - 1;
  const uint64_t tag = hash >> kOffsetBits;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = segment.table[at];
    if (slot == 0) return false;
    if (slot >> kOffsetBits == tag &&
        Stored(segment.begin + (slot & ((uint64_t{1} << kOffsetBits) - 1)) - 1) == key.view())
      return true;
  }
}

void QsoRegister::Index(const Runner& run) const {
  if (!Pending()) return;
  // Every key so far came in call order: they become the sorted run.
  if (indexedEnd_ == 0 && indexed_ == 0 && sortedEnd_ == 0) return Seal(run);
  if (SlotsFor(size_ - sortedKeys_) > slots_.size()) return Grow(SlotsFor(size_ - sortedKeys_));
  HashPending();
}

void QsoRegister::HashPending() const {
  // The new keys are read back in the order they were counted, a batch at a
  // time: their slots are asked for first, so that the cache misses overlap.
  constexpr std::size_t kBatch = 16;
  uint64_t offsets[kBatch];
  uint64_t hashes[kBatch];
  const uint64_t end = End();
  const std::size_t mask = slots_.size() - 1;
  for (uint64_t at = Skip(indexedEnd_); at != end;) {
    std::size_t n = 0;
    for (; n < kBatch && at != end; ++n) {
      const std::string_view key = Stored(at);
      offsets[n] = at;
      hashes[n] = Hash(key);
      __builtin_prefetch(&slots_[hashes[n] & mask], 1);
      at = Skip(at + key.size());
    }
    for (std::size_t i = 0; i < n; ++i) Put(offsets[i], hashes[i]);
    indexed_ += n;
  }
  indexedEnd_ = end;
  runKeys_ = 0;
}

bool QsoRegister::Contains(const Key& key) const {
  if (indexed_ != 0 && InTable(key.view(), Hash(key.view()))) return true;
  if (sortedKeys_ != 0 && InSorted(key)) return true;
  if (!Pending()) return false;
  const int order = key.call().compare(RunCall());
  // Calls after the run's are not yet counted; the run holds every unindexed
  // key of its own call.
  if (order > 0) return false;
  if (order == 0) {
    for (uint64_t at = runStart_, end = End(); at != end;) {
      const std::string_view stored = Stored(at);
      if (stored == key.view()) return true;
      at = Skip(at + stored.size());
    }
    return false;
  }
  Index();
  return (indexed_ != 0 && InTable(key.view(), Hash(key.view()))) || (sortedKeys_ != 0 && InSorted(key));
}

void QsoRegister::Add(const Key& key) {
  // A key that keeps the unindexed keys in call order waits for Index.
  const bool pending = Pending();
  const int order = pending ? key.call().compare(RunCall()) : 1;
  const bool late = order > 0 || (order == 0 && runKeys_ < kLongestRun);
  if (!late) Index();
  const uint64_t offset = Store(key);
  if (late) {
    if (order > 0) {
      runStart_ = offset;
      runKeys_ = 0;
    }
    ++runKeys_;
    return;
  }
  if (SlotsFor(size_ - sortedKeys_) > slots_.size()) return Grow(SlotsFor(size_ - sortedKeys_));
  Put(offset, Hash(key.view()));
  ++indexed_;
  indexedEnd_ = End();
}

bool QsoRegister::IsDuplicate(const TQSO& qso) const {
  if (size_ == 0) return false;
  Key key;
  Encode(qso, key);
  return Contains(key);
}

uint64_t QsoRegister::Store(const Key& key) {
  if (blocks_.empty() || blocks_.back().size() + key.size > kBlock) {
    if ((blocks_.size() + 1) * kBlock >= (uint64_t{1} << kOffsetBits) - 1)
      throw std::length_error("QsoRegister: too many QSOs");
    blocks_.emplace_back().reserve(kBlock);
  }
  std::string& block = blocks_.back();
  const uint64_t offset = (blocks_.size() - 1) * kBlock + block.size();
  block.append(key.view());
  ++size_;
  return offset;
}

void QsoRegister::AppendInCallOrder(const TQSO& qso) {
  Key key;
  Encode(qso, key);
  const int order = Pending() ? key.call().compare(RunCall()) : 1;
  if (order < 0) return Add(key);
  // However long the run of one call grows, it waits for Index: nothing
  // looks a key up until the whole recount is in.
  const uint64_t offset = Store(key);
  if (order > 0) {
    runStart_ = offset;
    runKeys_ = 0;
  }
  ++runKeys_;
}

void QsoRegister::AppendRegister(QsoRegister&& later) {
  if (later.size_ == 0) return;
  // No key crosses a block, so whole blocks move; a block's unused tail is
  // skipped like any other.
  const uint64_t shift = blocks_.size() * kBlock;
  if ((blocks_.size() + later.blocks_.size() + 1) * kBlock >= (uint64_t{1} << kOffsetBits) - 1)
    throw std::length_error("QsoRegister: too many QSOs");
  // The two ranges are indexed apart when the whole is.
  if (size_ != 0) {
    std::size_t before = 0;
    for (const Segment& segment : segments_) before += segment.keys;
    segments_.push_back(Segment{segments_.empty() ? 0 : segments_.back().end, End(), size_ - before, {}, {}});
  }
  for (std::string& block : later.blocks_) blocks_.push_back(std::move(block));
  size_ += later.size_;
  runStart_ = later.runStart_ + shift;
  runKeys_ = later.runKeys_;
  later.Clear();
}

bool QsoRegister::AppendIfNew(const TQSO& qso) {
  Key key;
  Encode(qso, key);
  if (size_ != 0 && Contains(key)) return false;
  Add(key);
  return true;
}

void QsoRegister::Clear() {
  blocks_ = {};
  size_ = 0;
  slots_ = {};
  indexedEnd_ = 0;
  indexed_ = 0;
  runStart_ = 0;
  runKeys_ = 0;
  sortedEnd_ = 0;
  sortedKeys_ = 0;
  segments_ = {};
}

}  // namespace rdxc
