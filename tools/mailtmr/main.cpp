// main.cpp - mailtmr: sends the mail described on the standard input.
#include "tools/mail/mail.h"

int main(int argc, char** argv) { return tmr::mailtmr_main(argc, argv); }
