// Storing submissions: the message text as <UTC time stamp>.txt in the inbox
// directory and every attachment beside it as <time stamp>-<name>.
//
// Nothing stored is ever replaced or left half-written: each file is written
// under a temporary name, flushed, and moved to a free name; a name that is
// taken gets a counter. The hooks report a file only once it is on disk.
//
// Thread safety: one receive task stores submissions one after another; the
// functions keep no state between calls.
#pragma once

#include <string>
#include <string_view>

#include "reader/config.h"
#include "reader/storage_fs.h"

namespace quorvel::reader {

// Stores one decrypted submission text in `outDir`; reports the outcome
// through the Submission, Attachment and Error hooks.
void saveSubmission(const std::string& outDir, const Hooks& hooks, std::string_view plaintext);
void saveSubmission(const std::string& outDir, const Hooks& hooks, std::string_view plaintext,
                    const StorageEnv& env);

// Stores the attachments of the non-empty `fileSection` under the prefix `ts`.
void saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     std::string_view fileSection);
void saveAttachments(const std::string& outDir, const Hooks& hooks, const std::string& ts,
                     std::string_view fileSection, const StorageEnv& env);

// Deletes the temporary files that an interrupted store left in `outDir`.
// Meant for start-up, before any submission is stored; failures are ignored.
void removeStaleTemporaries(const std::string& outDir);

}  // namespace quorvel::reader
