#include "reader/storage.h"

namespace quorvel::reader {

void saveSubmission(const std::string&, const Hooks&, std::string_view) {}
void saveAttachments(const std::string&, const Hooks&, const std::string&, std::string_view) {}

}  // namespace quorvel::reader
