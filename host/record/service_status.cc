#include "host/record/service_status.h"

#include <string>

namespace tarvelin {

NotifySocket::NotifySocket(const char* address) {
  const std::string_view name = address == nullptr ? "" : address;
  // systemd names its socket by an absolute path or an abstract name; a
  // relative name is no socket of a service manager's.
  if (name.starts_with('/') || name.starts_with('@')) sender_.emplace(std::string(name));
}

void NotifySocket::Set(std::string_view status) {
  if (!sender_) return;
  std::string message = "STATUS=";
  message += status;
  // A manager that is not reading loses the line, and the run goes on.
  sender_->Send(message);
}

}  // namespace tarvelin
