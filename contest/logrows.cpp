#include "logrows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rdxc.h"

namespace rdxc {

namespace {
std::string_view Cut(std::string_view text) { return text.substr(0, std::min(text.size(), kMaxSlotText)); }
}  // namespace

void LogRows::Add(const LogRow& texts) {
  Ref ref{buffer_.size(), {}};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = Cut(texts[i]);
    ref.length[i] = static_cast<uint8_t>(text.size());
    buffer_.append(text);
  }
  refs_.push_back(ref);
}

LogRow LogRows::Row(std::size_t i) const {
  const Ref& ref = refs_[i];
  LogRow row;
  const char* at = buffer_.data() + ref.start;
  for (std::size_t column = 0; column < row.size(); ++column) {
    row[column] = std::string_view(at, ref.length[column]);
    at += ref.length[column];
  }
  return row;
}

std::string_view LogRows::Call(const Ref& ref) const {
  constexpr auto kCall = static_cast<std::size_t>(LogColumn::CallSign);
  uint64_t start = ref.start;
  for (std::size_t i = 0; i < kCall; ++i) start += ref.length[i];
  return std::string_view(buffer_).substr(start, ref.length[kCall]);
}

void LogRows::SortByCall() {
  const auto call = [this](const Ref& ref) { return Call(ref); };
  if (refs_.size() > UINT32_MAX) {
    std::stable_sort(refs_.begin(), refs_.end(), [&](const Ref& a, const Ref& b) { return call(a) < call(b); });
    return;
  }
  // Sorting by the first eight bytes of the call as one big-endian number,
  // then by the call's length (up to nine) and the row number, gives the
  // stable byte-wise order at a fraction of the cost of comparing texts in
  // the row buffer: with equal heads, a call of at most eight bytes is a
  // prefix of the other (the head pads it with zero bytes).
  struct Entry {
    uint64_t head;
    uint64_t tail;  // min(length, 9) above the row number
  };
  std::vector<Entry> entries(refs_.size());
  for (std::size_t row = 0; row < refs_.size(); ++row) {
    const std::string_view text = call(refs_[row]);
    uint64_t head = 0;
    std::memcpy(&head, text.data(), std::min<std::size_t>(text.size(), 8));
    if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
    entries[row] = {head, uint64_t{std::min<std::size_t>(text.size(), 9)} << 32 | row};
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.head != b.head ? a.head < b.head : a.tail < b.tail; });
  // Calls longer than eight bytes with the same head: by the rest of the
  // text, rows of one call still in their order.
  const auto rowOf = [](const Entry& entry) { return static_cast<std::size_t>(entry.tail & UINT32_MAX); };
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    if (entries[i].tail >> 32 == 9)
      while (j < entries.size() && entries[j].head == entries[i].head) ++j;
    if (j - i > 1)
      std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i), entries.begin() + static_cast<std::ptrdiff_t>(j),
                       [&](const Entry& a, const Entry& b) { return call(refs_[rowOf(a)]) < call(refs_[rowOf(b)]); });
    i = j;
  }
  std::vector<Ref> sorted;
  sorted.reserve(refs_.size());
  for (const Entry& entry : entries) sorted.push_back(refs_[rowOf(entry)]);
  refs_ = std::move(sorted);
}

}  // namespace rdxc
