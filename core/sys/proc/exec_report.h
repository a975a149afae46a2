// exec_report.h - how a forked child tells its parent that exec failed.
//
// The parent makes a close-on-exec pipe before fork. A child whose exec
// succeeds closes the write end without writing; one whose exec fails writes
// its errno there and ends with status 127. The parent reads the report
// after fork: end of file means the program runs.
#pragma once

namespace tmr {

// In the child, after a failed exec: writes errno to `report_fd` and ends
// the child with status 127. Async-signal-safe.
[[noreturn]] void exec_report_fail(int report_fd);

// In the parent: reads the report. Returns 0 when the program runs, else
// the child's errno (EIO for a report of 0, the read's errno on failure).
int exec_report_read(int fd);

}  // namespace tmr
