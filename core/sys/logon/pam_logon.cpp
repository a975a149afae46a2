// pam_logon.cpp - PAM authentication, account check and credentials.
#include "core/sys/logon/pam_logon.h"

#include <security/pam_appl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err/err.h"

namespace tmr {

namespace {

// Reaches converse through the conversation's data pointer; both strings are borrowed and copied
// per prompt with strdup.
struct Answers {
  const char* user;
  const char* password;
};

// The conversation: hidden prompts get the password, visible ones the user
// name; messages are not shown (nobody is at a terminal).
int converse(int n, const struct pam_message** msg, struct pam_response** resp, void* data) {
  // Rejects counts outside 1..PAM_MAX_NUM_MSG before allocating n responses.
  if (n <= 0 || n > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* a = static_cast<Answers*>(data);
  // calloc zeroes the array so messages without an answer keep a null response; after success the
  // array and strings pass to PAM, which frees them.
  auto* r = static_cast<struct pam_response*>(std::calloc(static_cast<size_t>(n), sizeof(struct pam_response)));
  if (r == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < n; ++i) {
    const char* text = nullptr;
    if (msg[i]->msg_style == PAM_PROMPT_ECHO_OFF) text = a->password;
    if (msg[i]->msg_style == PAM_PROMPT_ECHO_ON) text = a->user;
    if (text != nullptr) {
      r[i].resp = strdup(text);
      if (r[i].resp == nullptr) {
        // On a failed strdup the earlier answers are wiped before being freed, so no copy of the
        // password is left in freed memory.
        for (int k = 0; k < i; ++k) {
          if (r[k].resp != nullptr) {
            std::memset(r[k].resp, 0, std::strlen(r[k].resp));
            std::free(r[k].resp);
          }
        }
        std::free(r);
        return PAM_BUF_ERR;
      }
    }
  }
  *resp = r;
  return PAM_SUCCESS;
}

}  // namespace

int sys_pam_logon(const char* service, const char* user, const char* password, char* why, int why_size) {
  if (why_size > 0) why[0] = 0;
  Answers answers = {user, password};
  struct pam_conv conv = {converse, &answers};
  pam_handle_t* h = nullptr;
  int r = pam_start(service, user, &conv, &h);
  if (r != PAM_SUCCESS) {
    // why gets PAM's message text; the caller sees E_INVALID for a failed start and E_ACCESS for
    // any later step.
    if (why_size > 0) std::snprintf(why, static_cast<size_t>(why_size), "%s", pam_strerror(h, r));
    if (h != nullptr) pam_end(h, r);
    return seterr(E_INVALID, "pam_start");
  }
  // Authentication, account check and credentials run in order, each only after the previous
  // succeeded; r keeps the first failure, whose text goes to why.
  r = pam_authenticate(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (r == PAM_SUCCESS) r = pam_acct_mgmt(h, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
  if (r == PAM_SUCCESS) r = pam_setcred(h, PAM_SILENT | PAM_ESTABLISH_CRED);
  if (r != PAM_SUCCESS && why_size > 0)
    std::snprintf(why, static_cast<size_t>(why_size), "%s", pam_strerror(h, r));
  // pam_end gets the last status and releases the handle on both outcomes.
  pam_end(h, r);
  if (r != PAM_SUCCESS) return seterr(E_ACCESS, "LogonUser");
  return 0;
}

}  // namespace tmr
