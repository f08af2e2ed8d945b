/*
 * Shared helpers for the event server tests: a fixed bearer token, an inbox that the server's
 * delivery callback fills from its own threads, a sample event with its JSON body, a builder of
 * raw HTTP request bytes, and a fixture that starts a server on a free port before each test and
 * reaches it through a loopback client.
 */
#pragma once
// The event server as the tests meet it: a server on any free port with a known token whose
// events land in an inbox, a sample event and the raw request that posts it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/intake/EventServer.hpp"
#include "tests/support/LoopbackClient.hpp"

namespace quorvel::testing {

// The same token is passed to the server at start and sent in requests; tests make wrong tokens by
// editing this one.
inline const std::string token = "s3cr3t-t0ken-s3cr3t-t0ken-s3cr3t-t0ken-abc";

/// Collects delivered events, thread-safe.
class EventInbox {
public:
    void add(HookEvent event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    // Waits until at least `count` events have arrived or the wait runs out, and returns whatever
    // is there either way, so callers must check the size.
    std::vector<HookEvent> waitFor(std::size_t count,
                                   std::chrono::milliseconds wait = std::chrono::milliseconds(2000)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return events_.size() >= count; });
        return events_;
    }
    std::vector<HookEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<HookEvent> events_;
};

inline HookEvent sampleEvent() {
    HookEvent event = HookEvent::make("Stop", "session-1", 1796791648.25);
    event.cwd = "/home/a/project";
    event.backgroundTaskCount = 0;
    return event;
}

inline std::string eventBody() { return json::dump(sampleEvent().encode()); }

// An empty authorization leaves out the header entirely. Content-Length is the body's byte count,
// so a body of "{}" gives "Content-Length: 2". Connection: close asks the server to hang up after
// its reply, which readUntilClosed relies on.
inline std::string request(std::string_view requestLine, std::string_view authorization, std::string_view body) {
    std::string text(requestLine);
    text += "\r\nHost: 127.0.0.1\r\n";
    if (!authorization.empty()) text += "Authorization: " + std::string(authorization) + "\r\n";
    text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n";
    text += body;
    return text;
}

class EventServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no preferred port the server takes any free one.
        auto started =
            EventServer::start(std::nullopt, token, [this](HookEvent event) { inbox.add(std::move(event)); });
        // A failed ASSERT in SetUp stops the test before it can use a null server.
        ASSERT_TRUE(started) << started.error().description;
        server = std::move(started.value());
    }

    LoopbackClient::Reply exchange(const std::string& bytes) {
        LoopbackClient client(server->port());
        // EXPECT rather than ASSERT, so that after a failed connect the send and read still run
        // and return an empty reply.
        EXPECT_TRUE(client.connected());
        client.send(bytes);
        return client.readUntilClosed();
    }

    EventInbox inbox;
    std::unique_ptr<EventServer> server;
};

}  // namespace quorvel::testing
