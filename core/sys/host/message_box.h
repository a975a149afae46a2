// message_box.h - messages shown to the person running a program.
//
// On Linux a message never goes to standard output (in a session standard
// output is the client channel): msgbox writes it on standard error, both
// for a windowed program and for a console one.
#pragma once

namespace tmr {

// Marks the process as windowed (called by the windowed entry point before
// anything is shown).
void set_gui();

// Shows `text`: writes it and a line feed on standard error. Returns 0, or
// the mapped system error named "msgbox" when the write fails.
int msgbox(const char* text);

}  // namespace tmr
