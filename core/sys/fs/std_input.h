// std_input.h - reading the process's standard input without a stream.
//
// The sequential channel "*" reads the runtime's standard input byte by
// byte or in blocks, straight from descriptor 0, so that nothing is held
// back in a stream buffer that another reader of the descriptor would miss.
#pragma once

namespace tmr {

// Reads up to n bytes of descriptor 0 into p, repeating a read that a
// signal interrupted. Returns the count read (0 at the end of the input),
// or the mapped system error named by `name`.
int sys_stdin_read(void* p, int n, const char* name);

}  // namespace tmr
