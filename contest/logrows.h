// The rows of one recount, read from the host's log table and held compactly:
// the seven texts of every row in one buffer, each cut to the 255 bytes a
// record slot holds. A row is handed on as views of that buffer. Plain C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rdxc_names.h"

namespace rdxc {

// One row's texts, indexed by LogColumn.
using LogRow = std::array<std::string_view, kLogColumnCount>;

// Returns the text of column in row.
inline std::string_view Column(const LogRow& row, LogColumn column) { return row[static_cast<std::size_t>(column)]; }

class LogRows {
 public:
  // Appends a row, each text cut to 255 bytes.
  void Add(const LogRow& texts);
  std::size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  // Returns row i as views of the buffer, valid until the next Add.
  LogRow Row(std::size_t i) const;
  // Asks for row i's bytes ahead of their use: in call order the rows lie
  // scattered over the buffer.
  void Prefetch(std::size_t i) const { __builtin_prefetch(buffer_.data() + refs_[i].start); }
  // Orders the rows by call sign, byte-wise; rows of one call keep their order.
  void SortByCall();

 private:
  struct Ref {
    uint64_t start;
    std::array<uint8_t, kLogColumnCount> length;
  };
  std::string_view Call(const Ref& ref) const;

  std::string buffer_;
  std::vector<Ref> refs_;
};

}  // namespace rdxc
