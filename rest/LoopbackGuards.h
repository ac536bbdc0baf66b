#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cpprestlib {

// The "Host" fields of a request to a loopback server listening at the port: exactly one, naming
// 127.0.0.1 or localhost at that port. Any other name is a web page's own host that was made to
// resolve to 127.0.0.1 (DNS rebinding), and the page must not reach us.
bool isOwnLoopbackHost(const std::vector<std::string>& hosts, std::string_view port);

// The "Origin" fields of a request: none (the browser's own navigation, or a program), one of a
// browser extension, or one of this server's own pages. A request from any other web page is not
// answered.
bool isAllowedOrigin(const std::vector<std::string>& origins, std::string_view port);

} // namespace cpprestlib
