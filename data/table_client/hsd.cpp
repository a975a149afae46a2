// hsd.cpp - the default server of description files (TMRHSD).
#include <cstdio>

#include "data/table_client/table_client.h"
#include "lang/session/session.h"
#include "core/text/text.h"

namespace tmr {

namespace {
char g_hsd[256];
}  // namespace

void set_hsd(const char* text) { cpyn(g_hsd, text == nullptr ? "" : text, sizeof g_hsd); }
const char* hsd_value() { return g_hsd; }
const char* svc_value() { return start_cfg.service; }

}  // namespace tmr
