#include "qsolist.h"

#include <cstring>

namespace rdxc::host {
namespace {

// The fields that Pack and Unpack know; a field added to HostQso must be
// added to them too.
struct KnownFields {
  int line;
  std::string date, time;
  double khz;
  std::string call, band, mode, sent, received, continent, mainPrefix, dxccPrefix, ownCall;
  bool inNoEntity;
};
static_assert(sizeof(HostQso) == sizeof(KnownFields), "HostQso changed: pack and unpack its new field in QsoList");

void PutNumber(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

std::uint64_t GetNumber(const char*& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return value;
  }
}

void PutText(std::string& out, const std::string& text) {
  PutNumber(out, text.size());
  out += text;
}

std::string GetText(const char*& at) {
  const std::size_t size = GetNumber(at);
  std::string text(at, size);
  at += size;
  return text;
}

// The texts in one fixed order, for Pack and Unpack alike; the call first,
// for Call to find it.
template <typename Qso, typename Visit>
void ForEachText(Qso& qso, Visit visit) {
  for (auto* text : {&qso.call, &qso.date, &qso.time, &qso.band, &qso.mode, &qso.sent, &qso.received,
                     &qso.continent, &qso.mainPrefix, &qso.dxccPrefix, &qso.ownCall})
    visit(*text);
}

std::string Pack(const HostQso& qso) {
  std::string out;
  // The line as zigzag: an SQLite log's row id may be negative.
  const auto line = static_cast<std::int64_t>(qso.line);
  PutNumber(out, (static_cast<std::uint64_t>(line) << 1) ^ static_cast<std::uint64_t>(line >> 63));
  char khz[sizeof qso.khz];
  std::memcpy(khz, &qso.khz, sizeof khz);
  out.append(khz, sizeof khz);
  out.push_back(qso.inNoEntity ? 1 : 0);
  ForEachText(qso, [&](const std::string& text) { PutText(out, text); });
  return out;
}

HostQso Unpack(const char* at) {
  HostQso qso;
  const std::uint64_t zigzag = GetNumber(at);
  qso.line = static_cast<int>(static_cast<std::int64_t>(zigzag >> 1) ^ -static_cast<std::int64_t>(zigzag & 1));
  std::memcpy(&qso.khz, at, sizeof qso.khz);
  at += sizeof qso.khz;
  qso.inNoEntity = *at++ != 0;
  ForEachText(qso, [&](std::string& text) { text = GetText(at); });
  return qso;
}

}  // namespace

void QsoList::push_back(const HostQso& qso) {
  std::string packed = Pack(qso);
  if (packed.size() > kBlockBytes) {
    blocks_.push_back(std::move(packed));
    places_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), 0});
    return;
  }
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < packed.size()) {
    blocks_.emplace_back();
    blocks_.back().reserve(kBlockBytes);
  }
  std::string& block = blocks_.back();
  places_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size())});
  block += packed;
}

HostQso QsoList::At(std::size_t index) const {
  const Place place = places_[index];
  return Unpack(blocks_[place.block].data() + place.offset);
}

std::string_view QsoList::Call(std::size_t index) const {
  const Place place = places_[index];
  const char* at = blocks_[place.block].data() + place.offset;
  GetNumber(at);  // the line
  at += sizeof(double) + 1;  // the frequency and the entity flag
  const std::size_t size = GetNumber(at);
  return {at, size};
}

}  // namespace rdxc::host
