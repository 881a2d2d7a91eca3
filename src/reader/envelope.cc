#include "reader/envelope.h"

namespace quorvel::reader {

Result<std::string> decryptMessage(std::string_view, const PrivateKey&) { return Fail("not built yet"); }

}  // namespace quorvel::reader
