/*
 * Test helpers that shell out to the openssl tool for EC keys and a self-signed certificate, plus
 * a clock that moves only when told to. FakeApns launches a Node script with that certificate and
 * its key, and talks to it over a pair of pipes. Its constructor reads one JSON line of port
 * numbers before any other call. After that, each call writes one JSON command line and blocks
 * until the script answers with exactly one line, so commands and replies stay in step.
 */
#pragma once
// Test support: keys and certificates made with the openssl tool, a manual clock, and the
// fake push service and relay (fake_apns.js under Node) driven over pipes.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json/JsonCoding.hpp"
#include "platform/text/Base64.hpp"
#include "platform/time/Instant.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/ProgramLaunch.hpp"
#include "tests/support/TemporaryFolder.hpp"

extern char** environ;

namespace quorvel::testing {

// Reads in binary mode, so bytes come back unchanged; a file that cannot be opened gives an empty
// string, not an exception.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    std::stringstream contents;
    contents << input.rdbuf();
    return contents.str();
}

/// Runs `arguments` (no shell), with standard output and error discarded; true on status 0.
inline bool runQuietly(const std::vector<std::string>& arguments) {
    // The first element is the program and the rest are its arguments; an empty vector throws
    // std::out_of_range from at().
    return ProgramLaunch(arguments.at(0))
        .searchPath()
        .arguments({arguments.begin() + 1, arguments.end()})
        .inputFromNothing()
        .discardOutput()
        .run()
        .succeeded();
}

/// A new unencrypted PKCS #8 private key on `curve` ("P-256", "P-384"), as a .p8 file holds it.
inline std::string makePrivateKeyPem(const TemporaryFolder& folder, const std::string& name,
                                     const std::string& curve = "P-256") {
    // The key stays in the folder under `name`, so publicKeyPemOf can later be given the same
    // name.
    const std::string path = folder / name;
    if (!runQuietly(
            {"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:" + curve, "-out", path})) {
        throw std::runtime_error("openssl genpkey failed");
    }
    return readWholeFile(path);
}

/// The public half of the key in `privateKeyFile`, as the openssl tool writes it.
inline std::string publicKeyPemOf(const TemporaryFolder& folder, const std::string& privateKeyFile) {
    // Writes "<privateKeyFile>.pub" beside the private key, so `privateKeyFile` must be a name
    // inside `folder`, as makePrivateKeyPem leaves it.
    const std::string path = folder / (privateKeyFile + ".pub");
    if (!runQuietly({"openssl", "pkey", "-in", folder / privateKeyFile, "-pubout", "-out", path})) {
        throw std::runtime_error("openssl pkey failed");
    }
    return readWholeFile(path);
}

// Time changes only through set() or advance(); the mutex lets a reader on another thread see a
// whole Instant while the test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Instant start) : now_(start) {}
    Instant now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void set(Instant instant) {
        std::lock_guard lock(mutex_);
        now_ = instant;
    }
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        now_ = now_.adding(seconds);
    }

private:
    mutable std::mutex mutex_;
    Instant now_;
};

/// One request as the fake saw it.
struct RecordedRequest {
    // The fake's label for the listener that took the request, as the requests reply gives it.
    std::string server;
    std::string httpVersion;
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /// When the fake had the whole request, in milliseconds since 1970.
    double receivedAt = 0;

    /// Header names in the order received, without the ones HTTP framing adds.
    std::vector<std::string> headerNames() const {
        std::vector<std::string> names;
        for (const auto& [name, value] : headers) {
            if (name != "content-length" && name != "host") names.push_back(name);
        }
        return names;
    }
    // Linear search with an exact, case-sensitive match; with repeated names the first one wins,
    // and a header whose value is literally "<absent>" reads as missing to hasHeader.
    std::string header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key == name) return value;
        }
        return "<absent>";
    }
    bool hasHeader(const std::string& name) const { return header(name) != "<absent>"; }
};

class FakeApns {
public:
    FakeApns() {
        const std::string cert = folder_ / "cert.pem";
        const std::string key = folder_ / "key.pem";
        if (!runQuietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                         "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost", "-addext",
                         "subjectAltName=DNS:localhost,IP:127.0.0.1"})) {
            throw std::runtime_error("openssl req failed");
        }
        // The certificate is self-signed, so it serves as its own CA; clients that trust this file
        // accept the fake.
        caFile_ = cert;
        start({"node", std::string(QUORVEL_SOURCE_DIR) + "/tests/kit/push/fake_apns.js", cert, key});
        // Blocks until the fake prints its first line. A missing port name makes at() throw, so
        // the constructor fails rather than leaving a port unset.
        const json::Json ports = json::parse(readLine());
        for (const char* name : {"production", "broadcast", "channel", "relay"}) {
            ports_[name] = ports.at(name).get<int>();
        }
    }

    ~FakeApns() {
        if (toFake_ != nullptr) fclose(toFake_);
        if (fromFake_ != nullptr) fclose(fromFake_);
        // Its input closed, the fake ends by itself; one that doesn't within two seconds is
        // killed.
        if (fake_.started() && !fake_.waitForEnd(std::chrono::seconds(2))) fake_.kill();
    }

    // The object owns the child process and both FILE streams, so a copy would close them twice.
    FakeApns(const FakeApns&) = delete;
    FakeApns& operator=(const FakeApns&) = delete;

    const std::string& caFile() const { return caFile_; }
    // Throws std::out_of_range for any name other than the four read at start. For example, a
    // relay port of 8443 gives "localhost:8443".
    std::string host(const std::string& server) const { return "localhost:" + std::to_string(ports_.at(server)); }
    std::string relayUrl(const std::string& path = "/push") const { return "https://" + host("relay") + path; }

    /// Queues answers for `server`: each {"status", "headers", "body"} or {"reset": true}.
    void script(const std::string& server, const json::Json& answers) {
        json::Json command = json::Json::object();
        command["cmd"] = "script";
        command["server"] = server;
        command["answers"] = answers;
        call(command);
    }

    /// One answer with `status`, optional JSON body text and headers.
    static json::Json answer(int status, const std::string& body = "", json::Json headers = json::Json::object()) {
        json::Json made = json::Json::object();
        made["status"] = status;
        made["headers"] = std::move(headers);
        made["body"] = body;
        return made;
    }

    // Headers arrive as [name, value] pairs, which keeps their order and any repeats. Bodies
    // arrive in base64; one that won't decode becomes "<bad base64>", so a test fails on
    // comparison instead of throwing.
    std::vector<RecordedRequest> requests() {
        json::Json command = json::Json::object();
        command["cmd"] = "requests";
        const json::Json reply = call(command);
        std::vector<RecordedRequest> result;
        for (const auto& entry : reply.at("requests")) {
            RecordedRequest request;
            request.server = entry.at("server").get<std::string>();
            request.httpVersion = entry.at("httpVersion").get<std::string>();
            request.method = entry.at("method").get<std::string>();
            request.path = entry.at("path").get<std::string>();
            for (const auto& pair : entry.at("headers")) {
                request.headers.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
            }
            request.body = base64::decode(entry.at("body").get<std::string>()).value_or("<bad base64>");
            request.receivedAt = entry.at("receivedAt").get<double>();
            result.push_back(std::move(request));
        }
        return result;
    }

    void reset() {
        json::Json command = json::Json::object();
        command["cmd"] = "reset";
        call(command);
    }

private:
    // The pipe ends are taken out of the RunningProgram and wrapped in FILE streams that this
    // object closes in its destructor.
    void start(const std::vector<std::string>& arguments) {
        fake_ = ProgramLaunch(arguments.at(0))
                    .searchPath()
                    .arguments({arguments.begin() + 1, arguments.end()})
                    .inputFromPipe()
                    .outputToPipe()
                    .start();
        if (!fake_.started()) throw std::runtime_error("could not start node");
        toFake_ = fdopen(fake_.takeInput(), "w");
        fromFake_ = fdopen(fake_.takeOutput(), "r");
    }

    // getline allocates the buffer, which is freed here; the trailing newline stays in the text.
    // At end of input the length is -1, so a fake that has exited raises an exception instead of
    // returning an empty reply.
    std::string readLine() {
        char* line = nullptr;
        std::size_t capacity = 0;
        const ssize_t length = getline(&line, &capacity, fromFake_);
        std::string text = length > 0 ? std::string(line, static_cast<std::size_t>(length)) : std::string();
        free(line);
        if (text.empty()) throw std::runtime_error("the fake push service said nothing");
        return text;
    }

    // Without the flush the command would sit in the stdio buffer, and readLine would wait
    // forever.
    json::Json call(const json::Json& command) {
        const std::string line = json::dump(command) + "\n";
        fwrite(line.data(), 1, line.size(), toFake_);
        fflush(toFake_);
        return json::parse(readLine());
    }

    TemporaryFolder folder_;
    std::string caFile_;
    std::map<std::string, int> ports_;
    RunningProgram fake_;
    FILE* toFake_ = nullptr;
    FILE* fromFake_ = nullptr;
};

}  // namespace quorvel::testing
