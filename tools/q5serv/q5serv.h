/* q5serv.h - the helper library Q5Serv for programs outside the system.
 *
 * A shared library (libQ5Serv.so) with C entry points that return a 32-bit
 * integer:
 *
 *   Q5Decrypt(in, out)        copies `in` into `out`; 0
 *   Q5Encrypt(in, out)        copies `in` into `out`; 0 (both are plain
 *                             copies: no scrambling of any kind)
 *   Q5Service(name, port)     port != 0: the TCP service of *port into
 *                             name; port == 0: the TCP port of the service
 *                             `name` into *port; 0, or -1 when unknown
 *   Q5Version(file, out)      the product version of a program file of the
 *                             system (its version note), "" for a file
 *                             without one; 0, or -1 for a malformed note
 *
 * The four write at most Q5_TEXT_MAX bytes (terminator included) into
 * their text buffers, cutting a longer text: a caller must give buffers of
 * that size. The ...N forms take the caller's buffer size instead (at least
 * 1) and are the ones to use in new code.
 */
#ifndef TMR_Q5SERV_H
#define TMR_Q5SERV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define Q5_TEXT_MAX 256

int32_t Q5Decrypt(const char* in, char* out);
int32_t Q5Encrypt(const char* in, char* out);
int32_t Q5Service(char* name, int32_t* port);
int32_t Q5Version(const char* file, char* out);

int32_t Q5DecryptN(const char* in, char* out, int32_t size);
int32_t Q5EncryptN(const char* in, char* out, int32_t size);
int32_t Q5ServiceN(char* name, int32_t size, int32_t* port);
int32_t Q5VersionN(const char* file, char* out, int32_t size);

#ifdef __cplusplus
}
#endif

#endif
