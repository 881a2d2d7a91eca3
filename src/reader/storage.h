// Storing submissions: the message text as <UTC time stamp>.txt in the inbox
// directory and every attachment beside it as <time stamp>-<name>.
#pragma once

#include <string>
#include <string_view>

#include "reader/config.h"

namespace quorvel::reader {

// Stores one decrypted submission text in `outDir`; reports the outcome
// through the Submission, Attachment and Error hooks.
void saveSubmission(const std::string& outDir, const Hooks& hooks, std::string_view plaintext);

// Stores the attachments of the non-empty `fileSection` under the prefix `ts`.
void saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     std::string_view fileSection);

}  // namespace quorvel::reader
