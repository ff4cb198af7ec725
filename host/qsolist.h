// The QSOs of a log held in memory in the order they were read: each packed
// into a few bytes beside its texts, so that a log of millions of QSOs costs
// about as much memory as its file, where a HostQso takes a few hundred
// bytes whatever its texts.
// QSOs come back as values, and a QsoRef names one by its place for the
// results that point back into the log; keep no pointer to an unpacked one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_library.h"

namespace rdxc::host {

class QsoList {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = HostQso;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = HostQso;

    Iterator(const QsoList* list, std::size_t index) : list_(list), index_(index) {}
    HostQso operator*() const { return list_->At(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const QsoList* list_;
    std::size_t index_;
  };

  void push_back(const HostQso& qso);
  std::size_t size() const { return places_.size(); }
  bool empty() const { return places_.empty(); }
  // The QSO at index, 0 for the first read. REQUIRES: index < size().
  HostQso At(std::size_t index) const;
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  // The call of the QSO at index, without unpacking the rest; valid while
  // the list lives.
  std::string_view Call(std::size_t index) const;

 private:
  struct Place {
    std::uint32_t block;
    std::uint32_t offset;
  };
  // Blocks are reserved once and never grow, so that adding a QSO never
  // copies the ones before it; a QSO larger than a block gets one of its own.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

  std::vector<std::string> blocks_;
  std::vector<Place> places_;
};

// One QSO of a QsoList by its place, read as through a pointer (ref->call,
// *ref) and unpacked at each reading. REQUIRES: the list outlives the ref.
class QsoRef {
 public:
  // The QSO unpacked for one expression: what ref-> reads from.
  struct Unpacked {
    HostQso qso;
    const HostQso* operator->() const { return &qso; }
  };

  QsoRef() = default;
  QsoRef(const QsoList* list, std::size_t index) : list_(list), index_(index) {}
  HostQso operator*() const { return list_->At(index_); }
  Unpacked operator->() const { return {list_->At(index_)}; }
  std::size_t index() const { return index_; }

 private:
  const QsoList* list_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace rdxc::host
