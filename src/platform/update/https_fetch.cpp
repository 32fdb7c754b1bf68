/*
 * Downloads one HTTPS resource into a byte vector. start_curl initialises libcurl once per
 * process. configure sets the options on a fresh easy handle and points the write callback at a
 * Body. https_fetch runs the transfer and turns its outcome into a Result. The Body carries the
 * cap, so the callback can stop a body that grows past it even when the server announced no
 * length.
 */
#include "platform/update/https_fetch.h"

#include "core/config/identity.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace vrel::update {

namespace {

// Lets unique_ptr free the handle on every return path of https_fetch, the failing ones included.
struct EasyClose {
    void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyClose>;

// too_large lets https_fetch tell a refusal for size apart from curl's generic write error.
struct Body {
    std::vector<std::uint8_t> bytes;
    std::size_t max_bytes = 0;
    bool too_large = false;
};

// libcurl's write callback: C calls it, so nothing may throw through it.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* body = static_cast<Body*>(user);
    std::size_t length = size * count;
    // The subtraction never wraps, because appends only happen within the cap. With a cap of 10, 8
    // bytes held and a chunk of 3, 3 > 2 refuses the chunk.
    if (length > body->max_bytes - body->bytes.size()) {
        body->too_large = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    try {
        body->bytes.insert(body->bytes.end(), data, data + length);
    } catch (...) {
        return 0;
    }
    return length;
}

// Once per process, before the first handle; thread-safe with call_once.
Result<void> start_curl() {
    static std::once_flag once;
    // The result is kept in a static, so every later caller sees a failed initialisation, not only
    // the first caller.
    static CURLcode started = CURLE_OK;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (started != CURLE_OK)
        return fail(curl_easy_strerror(started));
    return {};
}

Result<void> set(CURLcode code) {
    if (code != CURLE_OK)
        return fail(curl_easy_strerror(code));
    return {};
}

Result<void> configure(CURL* easy, std::string const& url, FetchLimits const& limits, Body& body) {
    TRY(set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str())));
    TRY(set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https")));
    TRY(set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https")));
    TRY(set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_timeout.count()))));
    TRY(set(curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(limits.total_timeout.count()))));
    // Lets curl refuse early when the server announces a length above the cap; append_body covers
    // bodies whose length was not announced.
    TRY(set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes))));
    TRY(set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body)));
    TRY(set(curl_easy_setopt(easy, CURLOPT_USERAGENT, PRODUCT_NAME.data())));
    return {};
}

} // namespace

Result<std::vector<std::uint8_t>> https_fetch(std::string const& url, FetchLimits const& limits) {
    TRY(start_curl());
    Easy easy(curl_easy_init());
    if (!easy)
        return fail("cannot start a transfer");
    Body body;
    body.max_bytes = limits.max_bytes;
    TRY(configure(easy.get(), url, limits, body));
    CURLcode performed = curl_easy_perform(easy.get());
    // This is checked before the transfer code, because curl reports the refusal only as a write
    // error.
    if (body.too_large)
        return fail("answer larger than allowed");
    TRY(set(performed));
    long status = 0;
    TRY(set(curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status)));
    // Redirects are followed, so this is the final answer's status; any other code, 204 or 206
    // included, fails.
    if (status != 200)
        return fail("HTTP status " + std::to_string(status));
    return std::move(body.bytes);
}

} // namespace vrel::update
