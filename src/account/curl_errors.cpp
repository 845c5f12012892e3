/*
 * Turns a libcurl result code into a short lower-case English phrase. When libcurl's error buffer
 * holds text, that text is added after the phrase in parentheses, with its trailing line breaks
 * trimmed. description maps each listed code to its phrase, and the three TLS-engine codes share
 * one phrase. curl_error_description is the only entry point: it casts the code, looks up the
 * phrase and adds the detail.
 */
#include "account/curl_errors.h"

#include <curl/curl.h>

namespace kelvaro {

namespace {

// Each phrase begins in lower case and has no full stop, so it reads both after "Network error: "
// and on its own.
std::string_view description(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL: return "the address uses a protocol that is not allowed";
        case CURLE_URL_MALFORMAT: return "the request address is malformed";
        case CURLE_COULDNT_RESOLVE_PROXY: return "could not resolve the proxy's host name";
        case CURLE_COULDNT_RESOLVE_HOST: return "could not resolve the service's host name";
        case CURLE_COULDNT_CONNECT: return "could not connect to the service";
        case CURLE_WEIRD_SERVER_REPLY: return "the server sent a reply that is not HTTP";
        case CURLE_HTTP2: return "the HTTP/2 connection failed";
        case CURLE_PARTIAL_FILE: return "the connection closed before the whole reply arrived";
        case CURLE_WRITE_ERROR: return "the reply could not be stored";
        case CURLE_READ_ERROR: return "the request body could not be read";
        case CURLE_OUT_OF_MEMORY: return "out of memory";
        case CURLE_OPERATION_TIMEDOUT: return "the operation timed out";
        case CURLE_RANGE_ERROR: return "the server refused the requested range";
        case CURLE_ABORTED_BY_CALLBACK: return "the request was stopped";
        case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
        case CURLE_GOT_NOTHING: return "the server closed the connection without replying";
        case CURLE_SSL_CONNECT_ERROR: return "the secure connection could not be established";
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED: return "the TLS engine could not be used";
        case CURLE_SSL_CERTPROBLEM: return "the client certificate could not be used";
        case CURLE_SSL_CIPHER: return "no common TLS cipher";
        case CURLE_PEER_FAILED_VERIFICATION: return "the server's certificate could not be verified";
        case CURLE_SSL_CACERT_BADFILE: return "the trusted certificates could not be read";
        case CURLE_SSL_ISSUER_ERROR: return "the server's certificate issuer could not be verified";
        case CURLE_SSL_CRL_BADFILE: return "the certificate revocation list could not be read";
        case CURLE_SSL_SHUTDOWN_FAILED: return "the secure connection did not close cleanly";
        case CURLE_BAD_CONTENT_ENCODING: return "the reply's content encoding could not be decoded";
        case CURLE_SEND_ERROR: return "sending the request failed";
        case CURLE_RECV_ERROR: return "receiving the reply failed";
        case CURLE_FILESIZE_EXCEEDED: return "the reply is too large";
        case CURLE_LOGIN_DENIED: return "the server refused the login";
        case CURLE_AGAIN: return "the socket was not ready";
        case CURLE_PROXY: return "the proxy refused the connection";
        case CURLE_RECURSIVE_API_CALL: return "the HTTP client was called from within itself";
        case CURLE_UNRECOVERABLE_POLL: return "waiting on the connection failed";
        case CURLE_FAILED_INIT: return "the HTTP client could not start";
        // Any value that matches no case above gets this generic phrase, so an unknown code still
        // gives readable text.
        default: return "the request failed";
    }
}

}  // namespace

std::string curl_error_description(int code, std::string_view detail) {
    // The int goes back to CURLcode with no range check, and values outside the listed cases fall
    // to the generic phrase.
    std::string text(description(static_cast<CURLcode>(code)));
    // For example, CURLE_COULDNT_RESOLVE_HOST with the detail "Could not resolve host: x\n" gives
    // "could not resolve the service's host name (Could not resolve host: x)".
    if (!detail.empty()) {
        text += " (";
        // libcurl's buffer often ends with a line break.
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
        // The detail is a view into the caller's buffer, and appending copies it, so the answer
        // outlives that buffer.
        text += detail;
        text += ")";
    }
    return text;
}

}  // namespace kelvaro
