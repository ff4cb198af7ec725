// The rows of one recount, read from the host's log table and held compactly:
// the seven texts of every row in large blocks, each cut to the 255 bytes a
// record slot holds, behind their seven length bytes. A row is handed on as
// views of those blocks. Plain C++.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
  LogRows();
  LogRows(LogRows&&) noexcept;
  LogRows& operator=(LogRows&&) noexcept;
  ~LogRows();

  // Appends a row, each text cut to 255 bytes. Past the first few blocks, a
  // thread of the rows' own makes the next blocks ready (see Supply) until
  // EndAdding, SortByCall or the end of the rows.
  void Add(const LogRow& texts);
  // Makes room for about rows rows ahead, so that the row index is not
  // copied as it grows; a failure to get the room is no error.
  void Reserve(std::size_t rows);
  // Ends that thread, if any: it is joined before this returns.
  void EndAdding();
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Returns row i as views of the blocks, valid as long as the rows.
  LogRow Row(std::size_t i) const;
  // Returns the call sign of row i alone.
  std::string_view Call(std::size_t i) const { return CallOf(At(entries_[i].start())); }
  // Asks for row i's bytes ahead of their use: in call order the rows lie
  // scattered over the blocks.
  void Prefetch(std::size_t i) const {
    // A row of short texts spans one or two cache lines.
    const char* row = At(entries_[i].start());
    __builtin_prefetch(row);
    __builtin_prefetch(row + 63);
  }
  // Orders the rows by call sign, byte-wise; rows of one call keep their
  // order. The work is shared by up to parts threads (see RunParts). Returns
  // the bounds of up to parts ranges of calls, first 0 and last size(): no
  // call has rows in two of them.
  std::vector<std::size_t> SortByCall(std::size_t parts = 1);

  // A row's sort key and place, made as it is added: the sort reads no row
  // that the key tells apart. The key is the call's first seven bytes as one
  // big-endian number above min(length, 8); the place is block * kBlock +
  // offset in 40 bits.
  struct [[gnu::packed]] Entry {
    uint64_t key;
    uint32_t low;
    uint8_t high;
    uint64_t start() const { return uint64_t{high} << 32 | low; }
  };

 private:
  // A row starts with its seven lengths, then its texts in column order; no
  // row crosses a block.
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static constexpr std::size_t kRowHead = kLogColumnCount;
  // Each block has this many bytes past kBlock, so that a row's copy may
  // write and read whole words past its end.
  static constexpr std::size_t kSlack = 16;
  const char* At(uint64_t start) const { return blocks_[start / kBlock].get() + start % kBlock; }
  static std::string_view CallOf(const char* row);
  class Supply;
  // Blocks before the supply starts: smaller logs start no thread.
  static constexpr std::size_t kBlocksAlone = 8;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlock;  // bytes of the last block in use
  std::vector<Entry> entries_;  // in row order until SortByCall, then in call order
  std::unique_ptr<Supply> supply_;
};

}  // namespace rdxc
