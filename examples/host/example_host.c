/* example-host: the smallest host of the Russian DX Contest scoring plug-in.
 * It opens librdxc.so with dlopen, opens the contest for the station DL9ZZ,
 * logs a few QSOs (pre-filling a Russian station's exchange with the
 * plug-in's oblast lookup) and prints what each scored and the total.
 *
 * It needs only the record layout header rdxc.h and links nothing of the
 * plug-in. A real host passes the number of its open Qt SQL connection in
 * Connection, so that the plug-in can recount the log; this one has none,
 * and the plug-in counts the QSOs it is handed.
 *
 *   example-host [PLUGIN]    PLUGIN defaults to the installed librdxc.so
 */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "rdxc.h"

#ifndef RDXC_PLUGIN
#define RDXC_PLUGIN "librdxc.so"
#endif

/* Writes a C string into a 256-byte slot, by the header's slot rule. */
static void put_slot(uint8_t* slot, const char* text) { RdxcWriteSlot(slot, text, strlen(text)); }

/* Reads a slot into a C string of at least 256 bytes. */
static void get_slot(const uint8_t* slot, char* text) {
  size_t length = 0;
  const char* chars = RdxcReadSlot(slot, &length);
  memcpy(text, chars, length);
  text[length] = '\0';
}

struct Qso {
  const char* call;
  const char* band;        /* DigiBand: MHz as text */
  const char* mode;
  const char* continent;
  const char* dxcc;        /* DXCCPrefix: UA1, UA2, UA9 for Russia */
  const char* main_prefix; /* MainPrefix: UA + district digit + letter for a Russian call */
  const char* serial;      /* what a non-Russian station sends; NULL: look the oblast up */
};

static const struct Qso kQsos[] = {
    {"UA3ABC", "14", "CW", "EU", "UA1", "UA3A", NULL},
    {"RA9AA", "14", "CW", "AS", "UA9", "UA9A", NULL},
    {"W1AW", "14", "CW", "NA", "K", "K", "123"},
    {"OK1RF", "7", "CW", "EU", "OK", "OK", "45"},
    {"DL1ABC", "7", "CW", "EU", "DL", "DL", "678"},
    {"UA3ABC", "14", "CW", "EU", "UA1", "UA3A", NULL},
};

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : RDXC_PLUGIN;
  void* plugin = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (plugin == NULL) {
    fprintf(stderr, "example-host: %s\n", dlerror());
    return 1;
  }
  RdxcGetInfoFn get_info = (RdxcGetInfoFn)dlsym(plugin, "_GetInfo");
  RdxcRunFn run = (RdxcRunFn)dlsym(plugin, "_Run");
  RdxcAddQsoFn add_qso = (RdxcAddQsoFn)dlsym(plugin, "_AddQSO");
  RdxcGrabNumberFn grab_number = (RdxcGrabNumberFn)dlsym(plugin, "_GrabNumber");
  RdxcReleaseFn release = (RdxcReleaseFn)dlsym(plugin, "_Release");
  if (!get_info || !run || !add_qso || !grab_number || !release) {
    fprintf(stderr, "example-host: %s is not the scoring plug-in\n", path);
    dlclose(plugin);
    return 1;
  }

  TPluginInfo info;
  memset(&info, 0, sizeof info);
  get_info(&info);
  char name[256];
  get_slot(info.PluginName, name);
  printf("%s\n", name);

  /* The own station and the log table stay in the record for every call. */
  TContestData record;
  memset(&record, 0, sizeof record);
  record.Connection = 0;
  put_slot(record.TableName, "log");
  put_slot(record.TitleText, "DL9ZZ");
  put_slot(record.MyDXCCPrefix, "DL");
  put_slot(record.MyContinent, "EU");
  if (run(0, &record) == 0) {
    fprintf(stderr, "example-host: the plug-in opened no window\n");
    dlclose(plugin);
    return 1;
  }

  int qsos = 0, duplicates = 0, points = 0;
  for (size_t i = 0; i < sizeof kQsos / sizeof kQsos[0]; ++i) {
    const struct Qso* qso = &kQsos[i];
    put_slot(record.CallSign, qso->call);
    put_slot(record.DigiBand, qso->band);
    put_slot(record.QSOMode, qso->mode);
    put_slot(record.Continent, qso->continent);
    put_slot(record.DXCCPrefix, qso->dxcc);
    put_slot(record.MainPrefix, qso->main_prefix);
    char exchange[256 + 4];
    if (qso->serial != NULL) {
      snprintf(exchange, sizeof exchange, "599 %s", qso->serial);
    } else {
      /* As the operator types the call, the host pre-fills the oblast. */
      uint8_t slot[256];
      char oblast[256];
      grab_number(&record, slot);
      get_slot(slot, oblast);
      snprintf(exchange, sizeof exchange, "599 %s", oblast);
    }
    put_slot(record.QSOReportRecived, exchange);
    const int32_t answer = add_qso(&record);
    ++qsos;
    if (answer < 0) {
      ++duplicates;
      printf("%-8s %-3s %s  %-8s duplicate\n", qso->call, qso->band, qso->mode, exchange);
    } else {
      points += answer;
      printf("%-8s %-3s %s  %-8s %2d points\n", qso->call, qso->band, qso->mode, exchange, (int)answer);
    }
  }
  printf("Score: %d QSOs, %d duplicate%s, %d points\n", qsos, duplicates, duplicates == 1 ? "" : "s", points);

  /* The plug-in's windows go with it when it is unloaded. */
  release();
  dlclose(plugin);
  return 0;
}
