#include "logrows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "parallel.h"
#include "rdxc.h"

namespace rdxc {

namespace {

constexpr auto kCallColumn = static_cast<std::size_t>(LogColumn::CallSign);

// The sort key of a call: its first seven bytes as one big-endian number
// above min(length, 8). Calls of up to seven bytes get keys in their exact
// byte-wise order (a shorter one that the zero padding makes equal comes
// first); calls of eight bytes and more with equal keys share their first
// seven bytes and are put in order by the rest afterwards.
uint64_t SortKey(std::string_view call) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, call.data(), std::min<std::size_t>(call.size(), 7));
  uint64_t key = 0;
  for (int i = 0; i < 7; ++i) key = key << 8 | bytes[i];
  return key << 8 | std::min<std::size_t>(call.size(), 8);
}

struct [[gnu::packed]] Entry {
  uint64_t key;
  uint32_t row;
};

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

void LogRows::Add(const LogRow& texts) {
  std::size_t bytes = kRowHead;
  std::array<uint8_t, kLogColumnCount> lengths;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    lengths[i] = static_cast<uint8_t>(std::min(texts[i].size(), kMaxSlotText));
    bytes += lengths[i];
  }
  if (kBlock - used_ < bytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    used_ = 0;
  }
  char* row = blocks_.back().get() + used_;
  starts_.push_back((blocks_.size() - 1) * kBlock + used_);
  used_ += bytes;
  std::memcpy(row, lengths.data(), kRowHead);
  row += kRowHead;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (lengths[i] != 0) std::memcpy(row, texts[i].data(), lengths[i]);
    row += lengths[i];
  }
}

LogRow LogRows::Row(std::size_t i) const {
  const char* at = At(starts_[i]);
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

std::string_view LogRows::Call(std::size_t i) const { return CallOf(At(starts_[i])); }

std::vector<std::size_t> LogRows::SortByCall(std::size_t parts) {
  const std::size_t n = starts_.size();
  const auto byCall = [this](uint64_t a, uint64_t b) { return CallOf(At(a)) < CallOf(At(b)); };
  if (n > UINT32_MAX) {
    std::stable_sort(starts_.begin(), starts_.end(), byCall);
    return {0, n};
  }
  parts = std::clamp<std::size_t>(parts, 1, std::max<std::size_t>(1, n / 1024));
  // The keys, a contiguous range of rows per part, with the parts' counts
  // of each bucket.
  std::vector<Entry> entries(n);
  std::vector<std::vector<uint32_t>> counts(parts > 1 ? parts : 0, std::vector<uint32_t>(kBuckets));
  const auto rowsOf = [&](std::size_t part) { return std::pair{n * part / parts, n * (part + 1) / parts}; };
  RunParts(parts, [&](std::size_t part) {
    const auto [begin, end] = rowsOf(part);
    for (std::size_t row = begin; row < end; ++row) {
      entries[row] = Entry{SortKey(CallOf(At(starts_[row]))), static_cast<uint32_t>(row)};
      if (parts > 1) ++counts[part][BucketOf(entries[row].key)];
    }
  });
  std::vector<Entry> scratch(n);
  std::vector<std::size_t> bounds = {0};
  if (parts == 1) {
    bounds.push_back(n);
  } else {
    // The buckets cut into parts of about equal size, in call order; then
    // every range of rows moves its entries to their parts, in row order.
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
    entries.swap(scratch);
  }
  std::vector<uint64_t> sorted;
  RunParts(parts, [&](std::size_t part) {
    const std::size_t begin = bounds[part];
    const std::size_t count = bounds[part + 1] - begin;
    Entry* const done = RadixSort(entries.data() + begin, scratch.data() + begin, count);
    if (done != entries.data() + begin) std::copy(done, done + count, entries.data() + begin);
    // Calls of eight bytes and more with the same first seven: by the rest
    // of the text, rows of one call still in their order.
    for (std::size_t i = begin; i < begin + count;) {
      std::size_t j = i + 1;
      const uint64_t key = entries[i].key;
      while (j < begin + count && entries[j].key == key) ++j;
      if (j - i > 1 && (key & 0xff) == 8)
        std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(j),
                         [&](const Entry& a, const Entry& b) { return byCall(starts_[a.row], starts_[b.row]); });
      i = j;
    }
  });
  scratch = {};
  sorted.resize(n);
  RunParts(parts, [&](std::size_t part) {
    for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i) sorted[i] = starts_[entries[i].row];
  });
  starts_ = std::move(sorted);
  return bounds;
}

}  // namespace rdxc
