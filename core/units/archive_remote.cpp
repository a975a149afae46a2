// archive_remote.cpp - archives held by the file server of another host.
//
// NOTES
// The file server's archive requests are not available yet. Each routine
// fails with error 25 named by itself, sends and reads nothing, and never
// gives a result that could pass for an answer.
#include "core/units/archive.h"
#include "core/mem/error.h"

namespace tmr {

int ratx_ini(int, const char*, const char*) {
  return seterr(E_SYSTEM, "ratx_ini");
}

int ratx_ld(int, int, ZoneHandle, const char*, CodeUnit**) {
  return seterr(E_SYSTEM, "ratx_ld");
}

int ratx_pos(int, int, const char*) { return seterr(E_SYSTEM, "ratx_pos"); }

int ratx_hda(int, int, ZoneHandle, const char*, AtxHead*) {
  return seterr(E_SYSTEM, "ratx_hda");
}

int ratx_fnd(int, int, ZoneHandle, const char*) {
  return seterr(E_SYSTEM, "ratx_fnd");
}

int hf_ild(int, int) { return seterr(E_SYSTEM, "hf_ild"); }

}  // namespace tmr
