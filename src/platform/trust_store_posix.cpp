#include "platform/trust_store.h"

namespace tumbrix::platform {

bool UseSystemTrustStore(boost::asio::ssl::context& context, std::string& error) {
  // OpenSSL's own places: Debian's ca-certificates, or where SSL_CERT_FILE and SSL_CERT_DIR say.
  boost::system::error_code failure;
  context.set_default_verify_paths(failure);
  if (failure) error = failure.message();
  return !failure;
}

}  // namespace tumbrix::platform
