// Small helpers over file descriptors, with interrupted calls retried.
#pragma once

#include <string_view>

namespace tarvelin {

// Writes every byte, or stops quietly where the descriptor can take no more
// (a closed pipe, a hung-up terminal, a full disk): what is lost there
// cannot be reported anywhere better.
void WriteAll(int fd, std::string_view bytes);

// Whether a read would not block: data, the end of the data, or an error.
bool Readable(int fd);

}  // namespace tarvelin
