/* rdxc.h: the interface between a logging program and the Russian DX Contest
 * scoring plug-in (librdxc.so). This is the only header a host needs.
 *
 * Conventions:
 *  1. The two records below are fixed by the host side. They are little-endian,
 *     packed and exact to the byte; every size and offset is frozen and checked
 *     at compile time. Never reorder or resize a field.
 *  2. Every text field is a short text slot of 256 bytes: byte 0 is the length
 *     n (0..255), bytes 1..n the characters, one byte each, no terminator. The
 *     bytes after the text carry no meaning. The plug-in compares texts as bytes.
 *  3. The plug-in only reads the TContestData it is given and keeps no pointer
 *     to host memory after a call returns. It writes host memory only where a
 *     result goes: the TPluginInfo of _GetInfo and the result slot of _GrabNumber.
 *  4. Connection names the host's open database connection: 0 is Qt's default
 *     connection, any other value N the Qt SQL connection whose name is the
 *     decimal text of N. The plug-in never opens or closes it, and the host
 *     keeps it valid while the statistics window exists.
 *  5. One thread: call every entry point from the thread that runs the host's
 *     user interface (the Qt GUI thread when the host uses Qt). When the host has
 *     no QApplication, the plug-in makes its own, on the process's main thread.
 *     A call from any other thread is answered as if no window were open and
 *     changes nothing: _Run gives 0 and builds nothing, _AddQSO and _GetScore
 *     give 0, _GrabNumber writes the empty text and _Release does nothing.
 *     _GetInfo answers on any thread.
 *  6. When the host destroys its QApplication while the plug-in's windows are
 *     open, they are deleted first, their placement saved, and every call then
 *     answers as with no window until a later _Run opens the contest afresh on
 *     the host's next application object, or on one of the plug-in's own.
 *  7. No entry point reports an error: results are plain values.
 *  8. RdxcReadSlot and RdxcWriteSlot (rdxc::ReadSlot and rdxc::WriteSlot in
 *     C++) are the slot rules: a write stores at most 255 bytes and leaves the
 *     bytes after them as they were. Hosts should use them, not copies.
 */
#ifndef RDXC_H
#define RDXC_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* The host's exchange record, 5916 bytes. Only the named fields are used by the
 * plug-in; the HostN ranges belong to the host and are carried unread. */
typedef struct TContestData {
  uint32_t Connection;               /*    0 */
  uint8_t Host0[8];                  /*    4 */
  uint8_t TableName[256];            /*   12 */
  uint8_t CallSign[256];             /*  268 */
  uint8_t Host1[16];                 /*  524 */
  uint8_t DigiBand[256];             /*  540 band as MHz text: "1.8", "14" ... */
  uint8_t QSOMode[256];              /*  796 */
  uint8_t Continent[256];            /* 1052 */
  uint8_t QSOReportRecived[256];     /* 1308 received exchange as logged */
  uint8_t Host2[768];                /* 1564 */
  uint8_t MainPrefix[256];           /* 2332 */
  uint8_t DXCCPrefix[256];           /* 2588 */
  uint8_t Host3[1024];               /* 2844 */
  uint8_t TitleText[256];            /* 3868 */
  uint8_t MyContinent[256];          /* 4124 */
  uint8_t Host4[256];                /* 4380 */
  uint8_t MyDXCCPrefix[256];         /* 4636 */
  uint8_t Host5[1024];               /* 4892 */
} TContestData;

/* The description record that _GetInfo fills, 520 bytes. */
typedef struct TPluginInfo {
  uint8_t PluginName[256];           /*   0 "Russian DX Contest" */
  int32_t NameFlag;                  /* 256 always 1 */
  uint8_t PluginKind[256];           /* 260 "tolmar_contest" */
  int32_t KindFlag;                  /* 516 always 1 */
} TPluginInfo;

#pragma pack(pop)

#ifdef __cplusplus
#define RDXC_STATIC_ASSERT static_assert
#else
#define RDXC_STATIC_ASSERT _Static_assert
#endif

RDXC_STATIC_ASSERT(sizeof(TContestData) == 5916, "TContestData is 5916 bytes");
RDXC_STATIC_ASSERT(offsetof(TContestData, Connection) == 0, "Connection");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host0) == 4, "Host0");
RDXC_STATIC_ASSERT(offsetof(TContestData, TableName) == 12, "TableName");
RDXC_STATIC_ASSERT(offsetof(TContestData, CallSign) == 268, "CallSign");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host1) == 524, "Host1");
RDXC_STATIC_ASSERT(offsetof(TContestData, DigiBand) == 540, "DigiBand");
RDXC_STATIC_ASSERT(offsetof(TContestData, QSOMode) == 796, "QSOMode");
RDXC_STATIC_ASSERT(offsetof(TContestData, Continent) == 1052, "Continent");
RDXC_STATIC_ASSERT(offsetof(TContestData, QSOReportRecived) == 1308, "QSOReportRecived");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host2) == 1564, "Host2");
RDXC_STATIC_ASSERT(offsetof(TContestData, MainPrefix) == 2332, "MainPrefix");
RDXC_STATIC_ASSERT(offsetof(TContestData, DXCCPrefix) == 2588, "DXCCPrefix");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host3) == 2844, "Host3");
RDXC_STATIC_ASSERT(offsetof(TContestData, TitleText) == 3868, "TitleText");
RDXC_STATIC_ASSERT(offsetof(TContestData, MyContinent) == 4124, "MyContinent");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host4) == 4380, "Host4");
RDXC_STATIC_ASSERT(offsetof(TContestData, MyDXCCPrefix) == 4636, "MyDXCCPrefix");
RDXC_STATIC_ASSERT(offsetof(TContestData, Host5) == 4892, "Host5");
RDXC_STATIC_ASSERT(sizeof(TPluginInfo) == 520, "TPluginInfo is 520 bytes");
RDXC_STATIC_ASSERT(offsetof(TPluginInfo, PluginName) == 0, "PluginName");
RDXC_STATIC_ASSERT(offsetof(TPluginInfo, NameFlag) == 256, "NameFlag");
RDXC_STATIC_ASSERT(offsetof(TPluginInfo, PluginKind) == 260, "PluginKind");
RDXC_STATIC_ASSERT(offsetof(TPluginInfo, KindFlag) == 516, "KindFlag");

/* Marks the six entry points as the library's only exports. */
#if defined(__GNUC__)
#define RDXC_EXPORT __attribute__((visibility("default")))
#else
#define RDXC_EXPORT
#endif

/* The six entry points, found by these exact names with dlsym. The library's
 * definitions include this header, so a changed signature does not compile. */
/* Fills the description record; from any thread. */
RDXC_EXPORT void _GetInfo(TPluginInfo* info);
/* Opens the contest; returns the statistics window's native handle (a Qt WId),
 * or 0 when no window could be made, it ended during its first recount, or the
 * call came from another thread than the GUI thread (5). */
RDXC_EXPORT intptr_t _Run(intptr_t ignored, const TContestData* data);
/* Counts a QSO: its points (10, 5, 3, 2), -1 for a duplicate, 0 without a window
 * or from another thread than the GUI thread (5). */
RDXC_EXPORT int32_t _AddQSO(const TContestData* data);
/* Same answer as _AddQSO would give, counting nothing; 0 from another thread. */
RDXC_EXPORT int32_t _GetScore(const TContestData* data);
/* Writes the oblast code for data->MainPrefix into the 256-byte slot; the
 * empty text without a window or from another thread than the GUI thread. */
RDXC_EXPORT void _GrabNumber(const TContestData* data, uint8_t* slot);
/* Ends the contest: the windows go once control is back in the event loop.
 * Does nothing from another thread than the GUI thread. */
RDXC_EXPORT void _Release(void);

/* Their types, for dlsym. */
typedef void (*RdxcGetInfoFn)(TPluginInfo* info);
typedef intptr_t (*RdxcRunFn)(intptr_t ignored, const TContestData* data);
typedef int32_t (*RdxcAddQsoFn)(const TContestData* data);
typedef int32_t (*RdxcGetScoreFn)(const TContestData* data);
typedef void (*RdxcGrabNumberFn)(const TContestData* data, uint8_t* slot);
typedef void (*RdxcReleaseFn)(void);

/* A slot is 256 bytes; its text at most 255. */
#define RDXC_SLOT_SIZE 256
#define RDXC_MAX_SLOT_TEXT 255

/* Returns the text of a slot and sets *length to its length (0 to 255). Never
 * reads past the slot, whatever the length byte says. */
static inline const char* RdxcReadSlot(const uint8_t* slot, size_t* length) {
  *length = slot[0];
  return (const char*)(slot + 1);
}

/* Writes length bytes of text into a slot, cut at 255. The bytes after the
 * written text keep whatever they held. */
static inline void RdxcWriteSlot(uint8_t* slot, const char* text, size_t length) {
  const size_t n = length < RDXC_MAX_SLOT_TEXT ? length : RDXC_MAX_SLOT_TEXT;
  slot[0] = (uint8_t)n;
  if (n != 0) memcpy(slot + 1, text, n);
}

#ifdef __cplusplus
}

#include <string_view>

namespace rdxc {

inline constexpr std::size_t kSlotSize = RDXC_SLOT_SIZE;
inline constexpr std::size_t kMaxSlotText = RDXC_MAX_SLOT_TEXT;

// Returns the text of a slot: the n bytes after the length byte.
inline std::string_view ReadSlot(const uint8_t* slot) {
  size_t length = 0;
  const char* text = RdxcReadSlot(slot, &length);
  return std::string_view(text, length);
}

// Writes text into a slot, cut at 255 bytes; the rest of the slot is kept.
inline void WriteSlot(uint8_t* slot, std::string_view text) { RdxcWriteSlot(slot, text.data(), text.size()); }

}  // namespace rdxc
#endif

#endif /* RDXC_H */
