#include "host/process/text_out.h"

#include "host/descriptors.h"

namespace tarvelin {

// On a closed pipe or a full disk the report is lost; the end is not.
void FdOut::Write(std::string_view text) { WriteAll(fd_, text); }

}  // namespace tarvelin
