#include <gtest/gtest.h>

#include <string>

#include "platform/http/http_client.h"

namespace platform {
namespace {

using namespace std::string_literals;

// Addresses that would fetch something other than what they say: curl stops reading at a NUL,
// and a line break could smuggle a header or a second request. They are refused before any
// connection is made.
TEST(HttpAddressSafety, AddressesWithControlCharactersAreRefused) {
    const std::string refused[] = {
        "http://127.0.0.1:9/a\r\nX-Injected: 1"s,
        "http://127.0.0.1:9/a\nGET /other HTTP/1.1"s,
        "http://127.0.0.1:9/config\0.json@elsewhere"s,
        "https://127.0.0.1:9/\t"s,
        "http://127.0.0.1:9/\x7f"s,
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        const auto request = Http::get(url);
        EXPECT_TRUE(request->isDone());
        EXPECT_TRUE(request->isNetworkError());
        EXPECT_EQ(request->responseCode(), 0);
        EXPECT_EQ(request->error(), "not an http or https address: \"" + url + "\"");
    }
}

}  // namespace
}  // namespace platform
