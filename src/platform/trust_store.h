// Platform-internal: the system's trust store, against which the connection checks a server's
// certificate. One small part per system.
#pragma once

#include <boost/asio/ssl/context.hpp>
#include <string>

namespace tumbrix::platform {

// Loads the system's trusted authorities into `context`; false with `error` set when there are
// none to load.
bool UseSystemTrustStore(boost::asio::ssl::context& context, std::string& error);

}  // namespace tumbrix::platform
