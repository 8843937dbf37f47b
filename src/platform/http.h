// The HTTP client of the e-library: one synchronous GET at a time into a body, through an optional
// proxy with basic authorization. Any failure of the exchange (no connection, a socket error, a
// time-out, an error status) is raised as HttpError.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class HttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class T_HTTP {
  public:
    T_HTTP();
    ~T_HTTP();
    T_HTTP(const T_HTTP&) = delete;
    T_HTTP& operator=(const T_HTTP&) = delete;

    // The complete URL of the next GET (http:// or https://).
    std::string URL;
    // "host:port" of the proxy; empty for a direct connection (the environment's proxy variables
    // are never consulted by the client itself).
    std::string Proxy;
    // The Proxy-Authorization value sent with every request; empty sends none.
    std::string Authorization;
    // Sent as the request's Host header when not empty.
    std::string Reference;
    // Seconds allowed for the connection, and seconds the transfer may go without receiving a
    // byte before it is given up.
    int ConnectTimeout = 20;
    int TransferTimeout = 60;
    // Seconds the whole exchange may take; 0 for no limit (a trickling answer goes on).
    int TotalTimeout = 0;

    // Called with the bytes received so far (body) while the answer arrives.
    std::function<void(int64_t received)> OnTrace;
    // Called about every 30 ms while the client waits, on the calling thread, so that a window
    // can keep painting during a request.
    std::function<void()> OnIdle;
    // Asked after each wait (about every 30 ms); true ends the exchange as a failure.
    std::function<bool()> Cancelled;

    // Authorization := "Basic " + Base64(user ":" password).
    void SetProxyAuthorization(const std::string& user, const std::string& password);

    // Runs the GET of URL; the body of the answer, or HttpError.
    std::string Get();

  private:
    void* m_easy = nullptr;
    void* m_multi = nullptr;
};

std::string base64(std::string_view bytes);
