#include "logrows.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "parallel.h"
#include "rdxc.h"

namespace rdxc {

namespace {

constexpr auto kCallColumn = static_cast<std::size_t>(LogColumn::CallSign);

using Entry = LogRows::Entry;

// Copies n bytes, sizeof(Word) to twice that, as two words that may overlap.
template <class Word>
[[gnu::always_inline]] inline void CopyEnds(char* to, const char* from, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes, most texts being a few bytes long: a few words that may
// overlap, never read past the text's end. Inlined once per column, so that
// each column's branches follow its own, steady lengths.
[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    CopyEnds<uint32_t>(to, from, n);
  } else if (n >= 2) {
    CopyEnds<uint16_t>(to, from, n);
  } else if (n != 0) {
    *to = *from;
  }
}

// The sort key of a call (see LogRows::Entry), of n bytes at call in the
// row's copy, where a whole word can be read (see kSlack). Calls of up to
// seven bytes get keys in their exact byte-wise order (a shorter one that the
// zero padding makes equal is a prefix of the other and comes first); calls
// of eight bytes and more with equal keys share their first seven bytes and
// are put in order by the rest afterwards.
inline uint64_t SortKeyAt(const char* call, std::size_t n) {
  uint64_t word;
  std::memcpy(&word, call, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  const std::size_t keep = std::min<std::size_t>(n, 7);
  const uint64_t mask = keep == 0 ? 0 : ~uint64_t{0} << (64 - 8 * keep);
  return (word & mask) | std::min<std::size_t>(n, 8);
}

template <std::size_t... I>
[[gnu::always_inline]] inline char* CopyTexts(char* row, const LogRow& texts, const uint8_t* lengths,
                                              std::index_sequence<I...>) {
  ((CopyShort(row, texts[I].data(), lengths[I]), row += lengths[I]), ...);
  return row;
}

// A stable least-significant-digit radix sort of n entries by key, one byte
// a pass, through scratch; a pass whose byte is the same in every key is
// skipped. Returns where the sorted entries are: data or scratch.
Entry* RadixSort(Entry* data, Entry* scratch, std::size_t n) {
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (std::size_t i = 0; i < n; ++i)
    for (int pass = 0; pass < 8; ++pass) ++counts[pass][(data[i].key >> (8 * pass)) & 0xff];
  for (int pass = 0; pass < 8; ++pass) {
    std::array<uint32_t, 256>& count = counts[pass];
    if (std::find(count.begin(), count.end(), static_cast<uint32_t>(n)) != count.end()) continue;
    uint32_t sum = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) scratch[count[(data[i].key >> (8 * pass)) & 0xff]++] = data[i];
    std::swap(data, scratch);
  }
  return data;
}

// The bucket of a key among 65,536: its call's first two bytes. A call lies
// in one bucket, and the buckets follow the order of the calls.
std::size_t BucketOf(uint64_t key) { return static_cast<std::size_t>(key >> 48); }
constexpr std::size_t kBuckets = std::size_t{1} << 16;

}  // namespace

// Fresh blocks, their pages touched on a thread of the supply's own: the
// reader then copies rows without waiting on the page faults of new memory.
// The thread keeps a few blocks ready and ends when the supply does; if it
// cannot make one, the reader makes its own.
class LogRows::Supply {
 public:
  Supply() : thread_([this] { Run(); }) {}
  Supply(const Supply&) = delete;
  Supply& operator=(const Supply&) = delete;
  ~Supply() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  // Returns a ready block, or null when none is.
  std::unique_ptr<char[]> Take() {
    std::unique_ptr<char[]> block;
    {
      const std::lock_guard lock(mutex_);
      if (!ready_.empty()) {
        block = std::move(ready_.front());
        ready_.pop_front();
      }
    }
    wake_.notify_one();
    return block;
  }

 private:
  static constexpr std::size_t kAhead = 4;

  void Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (ready_.size() >= kAhead) {
        wake_.wait(lock);
        continue;
      }
      lock.unlock();
      std::unique_ptr<char[]> block;
      try {
        block = std::make_unique_for_overwrite<char[]>(kBlock + kSlack);
      } catch (...) {
        return;
      }
      for (std::size_t at = 0; at < kBlock + kSlack; at += 4096) block[at] = 0;
      lock.lock();
      ready_.push_back(std::move(block));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<char[]>> ready_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

LogRows::LogRows() = default;
LogRows::LogRows(LogRows&&) noexcept = default;
LogRows& LogRows::operator=(LogRows&&) noexcept = default;
LogRows::~LogRows() = default;

void LogRows::EndAdding() { supply_.reset(); }

void LogRows::Reserve(std::size_t rows) {
  try {
    entries_.reserve(rows);
  } catch (const std::bad_alloc&) {
    // The index grows as the rows come instead.
  }
}

void LogRows::Add(const LogRow& texts) {
  std::size_t bytes = kRowHead;
  std::array<uint8_t, kLogColumnCount> lengths;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    lengths[i] = static_cast<uint8_t>(std::min(texts[i].size(), kMaxSlotText));
    bytes += lengths[i];
  }
  if (kBlock - used_ < bytes) {
    if (blocks_.size() >= (std::size_t{1} << 20)) throw std::length_error("LogRows: too many rows");
    if (!supply_ && blocks_.size() == kBlocksAlone) {
      try {
        supply_ = std::make_unique<Supply>();
      } catch (const std::system_error&) {
        // No thread to be had: every block is made here.
      }
    }
    std::unique_ptr<char[]> block = supply_ ? supply_->Take() : nullptr;
    blocks_.push_back(block ? std::move(block) : std::make_unique_for_overwrite<char[]>(kBlock + kSlack));
    used_ = 0;
  }
  char* const row = blocks_.back().get() + used_;
  const uint64_t start = (blocks_.size() - 1) * kBlock + used_;
  used_ += bytes;
  std::memcpy(row, lengths.data(), kRowHead);
  char* const end = CopyTexts(row + kRowHead, texts, lengths.data(), std::make_index_sequence<kLogColumnCount>());
  // The slack after the row holds zeros until the next row: the key below
  // reads a whole word of the call, whatever its length.
  std::memset(end, 0, kSlack);
  const char* call = row + kRowHead;
  for (std::size_t i = 0; i < kCallColumn; ++i) call += lengths[i];
  entries_.push_back(
      Entry{SortKeyAt(call, lengths[kCallColumn]), static_cast<uint32_t>(start), static_cast<uint8_t>(start >> 32)});
}

LogRow LogRows::Row(std::size_t i) const {
  const char* at = At(entries_[i].start());
  const auto* lengths = reinterpret_cast<const uint8_t*>(at);
  at += kRowHead;
  LogRow row;
  for (std::size_t column = 0; column < row.size(); ++column) {
    row[column] = std::string_view(at, lengths[column]);
    at += lengths[column];
  }
  return row;
}

std::string_view LogRows::CallOf(const char* row) {
  const auto* lengths = reinterpret_cast<const uint8_t*>(row);
  std::size_t start = kRowHead;
  for (std::size_t i = 0; i < kCallColumn; ++i) start += lengths[i];
  return std::string_view(row + start, lengths[kCallColumn]);
}

std::vector<std::size_t> LogRows::SortByCall(std::size_t parts) {
  EndAdding();
  const std::size_t n = entries_.size();
  const auto byCall = [this](const Entry& a, const Entry& b) { return CallOf(At(a.start())) < CallOf(At(b.start())); };
  if (n > UINT32_MAX) {
    std::stable_sort(entries_.begin(), entries_.end(), byCall);
    return {0, n};
  }
  parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(1, n / 1024));
  Entry* const entries = entries_.data();
  const auto scratch = std::make_unique_for_overwrite<Entry[]>(n);
  std::vector<std::size_t> bounds = {0};
  if (parts == 1) {
    bounds.push_back(n);
  } else {
    // Each range of rows counts its keys per bucket; the buckets cut into
    // parts of about equal size, in call order; then every range of rows
    // moves its entries to their parts, in row order.
    std::vector<std::vector<uint32_t>> counts(parts, std::vector<uint32_t>(kBuckets));
    const auto rowsOf = [&](std::size_t part) { return std::pair{n * part / parts, n * (part + 1) / parts}; };
    RunParts(parts, [&](std::size_t part) {
      const auto [begin, end] = rowsOf(part);
      std::vector<uint32_t>& count = counts[part];
      for (std::size_t row = begin; row < end; ++row) ++count[BucketOf(entries[row].key)];
    });
    std::vector<uint32_t> partOf(kBuckets);
    std::size_t sum = 0;
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      partOf[bucket] = static_cast<uint32_t>(bounds.size() - 1);
      for (std::size_t part = 0; part < parts; ++part) sum += counts[part][bucket];
      if (bounds.size() < parts && sum >= n * bounds.size() / parts) bounds.push_back(sum);
    }
    while (bounds.size() <= parts) bounds.push_back(n);
    std::vector<std::vector<std::size_t>> next(parts, std::vector<std::size_t>(parts));
    for (std::size_t from = 0; from < parts; ++from)
      for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) next[from][partOf[bucket]] += counts[from][bucket];
    for (std::size_t to = 0; to < parts; ++to) {
      std::size_t at = bounds[to];
      for (std::size_t from = 0; from < parts; ++from) at += std::exchange(next[from][to], at);
    }
    counts = {};
    RunParts(parts, [&](std::size_t part) {
      const auto [begin, end] = rowsOf(part);
      std::vector<std::size_t>& at = next[part];
      for (std::size_t row = begin; row < end; ++row) scratch[at[partOf[BucketOf(entries[row].key)]]++] = entries[row];
    });
  }
  // The parts' entries are in scratch now, unless there is one part.
  const bool scattered = parts > 1;
  RunParts(parts, [&](std::size_t part) {
    const std::size_t begin = bounds[part];
    const std::size_t count = bounds[part + 1] - begin;
    Entry* const from = scattered ? scratch.get() + begin : entries + begin;
    Entry* const done = RadixSort(from, scattered ? entries + begin : scratch.get() + begin, count);
    if (done != entries + begin) std::copy(done, done + count, entries + begin);
    // Calls of eight bytes and more with the same first seven: by the rest
    // of the text, rows of one call still in their order.
    for (std::size_t i = begin; i < begin + count;) {
      std::size_t j = i + 1;
      const uint64_t key = entries[i].key;
      while (j < begin + count && entries[j].key == key) ++j;
      if (j - i > 1 && (key & 0xff) == 8) std::stable_sort(entries + i, entries + j, byCall);
      i = j;
    }
  });
  return bounds;
}

}  // namespace rdxc
