// hsd.cpp - the default server of description files (TMRHSD).
#include <cstdio>

#include "data/table_client/table_client.h"
#include "lang/session/session.h"

namespace tmr {

namespace {
char g_hsd[256];
}  // namespace

void set_hsd(const char* text) { std::snprintf(g_hsd, sizeof g_hsd, "%s", text == nullptr ? "" : text); }
const char* hsd_value() { return g_hsd; }
const char* svc_value() { return start_cfg.service; }

}  // namespace tmr
