// startup_internal.h - what the start-up's files share among themselves.
#pragma once

namespace tmr {

// Notes a step passed over because its service is not installed.
void st_skip(int step, const char* what);

// Records the class numbers of V and S.
void st_set_classes(int v, int s);

// The client channel's number when one is open (the channel of server
// kind 1, slot 1), else -1.
int st_client_chan();

// Declares the start-up's system variables (the list of step 22), then
// datesyst's initial value. Returns 0 or the first error.
int st_sysvars();

// Declares tmrmda (step 25) and actihgup (step 29).
int st_sysvar_mda();
int st_sysvar_hgup();

// The storage of tmrmbm and tmrmso.
extern int32_t sv_tmrmbm;
extern int32_t sv_tmrmso;

}  // namespace tmr
