/* A host without Qt: plain C, only dlopen and the public header. The library
 * has to make its own application object, go offscreen where no display can
 * be reached, and take it all down again when it is unloaded. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "rdxc.h"

static int passed, failed;

#define CHECK(cond)                                                  \
  do {                                                               \
    if (cond) {                                                      \
      ++passed;                                                      \
    } else {                                                         \
      ++failed;                                                      \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                \
  } while (0)

static void put(uint8_t* slot, const char* text) { RdxcWriteSlot(slot, text, strlen(text)); }

static void run_once(void) {
  void* library = dlopen(RDXC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  CHECK(library != NULL);
  if (library == NULL) return;
  RdxcGetInfoFn get_info = (RdxcGetInfoFn)dlsym(library, "_GetInfo");
  RdxcRunFn run = (RdxcRunFn)dlsym(library, "_Run");
  RdxcAddQsoFn add_qso = (RdxcAddQsoFn)dlsym(library, "_AddQSO");
  RdxcGetScoreFn get_score = (RdxcGetScoreFn)dlsym(library, "_GetScore");
  RdxcGrabNumberFn grab_number = (RdxcGrabNumberFn)dlsym(library, "_GrabNumber");
  RdxcReleaseFn release = (RdxcReleaseFn)dlsym(library, "_Release");
  CHECK(get_info && run && add_qso && get_score && grab_number && release);
  CHECK(dlsym(library, "CurrentQso") == NULL);

  TPluginInfo info;
  memset(&info, 0, sizeof info);
  get_info(&info);
  CHECK(info.PluginName[0] == 18 && memcmp(info.PluginName + 1, "Russian DX Contest", 18) == 0);

  TContestData record;
  memset(&record, 0, sizeof record);
  put(record.TableName, "log");
  put(record.CallSign, "UA3ABC");
  put(record.DigiBand, "14");
  put(record.QSOMode, "CW");
  put(record.DXCCPrefix, "UA1");
  put(record.MyDXCCPrefix, "DL");
  put(record.QSOReportRecived, "599 MA");
  CHECK(add_qso(&record) == 0);

  /* No Qt connection in this process: the recount fails in an error box that
   * does not block, and the window still counts. */
  CHECK(run(0, &record) != 0);
  CHECK(get_score(&record) == 10);
  CHECK(add_qso(&record) == 10);
  CHECK(add_qso(&record) == -1);
  uint8_t slot[256];
  memset(slot, 1, sizeof slot);
  grab_number(&record, slot);
  CHECK(slot[0] == 0);
  /* Unloading with the window still open must not crash. */
  CHECK(dlclose(library) == 0);
}

int main(void) {
  run_once();
  /* A reload finds no application object left behind and starts afresh. */
  run_once();
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
