#pragma once
// The bridge's configuration file: a JSON document naming the broker, the site and the buses
// with their modules. Parsing checks every value and refuses unknown keys, so that a misspelt
// option is an error instead of a silently ignored line.

#include "config/model/LinkChoice.h"
#include "config/model/Profile.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bridge {

using Milliseconds = std::chrono::milliseconds;

struct TlsConfig {
    std::string caFile;   // required when TLS is on
    std::string certFile; // client certificate, optional (with keyFile)
    std::string keyFile;
};

struct BrokerConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 1883;
    std::string clientId; // empty: "rt417-bridge-<site>"
    uint16_t keepAliveSeconds = 30;
    std::string username;     // empty: no login
    std::string passwordFile; // read at start; must not be readable by others
    std::optional<TlsConfig> tls;
    Milliseconds reconnectMin{1000};
    Milliseconds reconnectMax{60000};
};

struct DiscoveryConfig {
    bool enabled = false;
    std::string prefix = "homeassistant";
};

// What a module is polled for; an absent interval means "not polled".
struct PollConfig {
    std::optional<Milliseconds> frequency;
    std::optional<Milliseconds> inputs;
    std::optional<Milliseconds> status;

    friend bool operator==(const PollConfig& a, const PollConfig& b) {
        return a.frequency == b.frequency && a.inputs == b.inputs && a.status == b.status;
    }
};

struct ModuleConfig {
    uint8_t address = 0;
    std::string name;    // one topic level
    bool writes = false; // outputs/set and status/clear are carried out
    PollConfig poll;
    std::string profile; // the desired profile's file (absolute); empty: none
    std::optional<config::model::ProfileValues> desired; // its settings, read with the config

    friend bool operator==(const ModuleConfig& a, const ModuleConfig& b) {
        return a.address == b.address && a.name == b.name && a.writes == b.writes &&
               a.poll == b.poll && a.profile == b.profile && a.desired == b.desired;
    }
};

struct BusConfig {
    std::string name;
    config::model::LinkChoice
        link; // written as rt417ctl takes it: com:N, isa:BASE, pci, usb, lan:IPV4[:PORT]
    std::string linkText; // its canonical text
    uint32_t baud = 9600;
    uint32_t udpTimeoutMs = 100;
    unsigned offlineAfter = 3;           // consecutive failed polls before a module is offline
    Milliseconds retryMax{30000};        // longest pause between probes of an offline module
    Milliseconds driftInterval{3600000}; // how often modules with a profile are compared with it
    std::string journal; // the journal of writes; empty: the service's state directory
    std::vector<ModuleConfig> modules;

    // Everything a bus's worker depends on: an equal bus keeps its worker over a reload.
    friend bool operator==(const BusConfig& a, const BusConfig& b) {
        return a.name == b.name && a.linkText == b.linkText && a.baud == b.baud &&
               a.udpTimeoutMs == b.udpTimeoutMs && a.offlineAfter == b.offlineAfter &&
               a.retryMax == b.retryMax && a.driftInterval == b.driftInterval &&
               a.journal == b.journal && a.modules == b.modules;
    }
    friend bool operator!=(const BusConfig& a, const BusConfig& b) { return !(a == b); }
};

struct BridgeConfig {
    std::string site;
    std::string topicPrefix = "rt417"; // one or more topic levels
    Milliseconds stateInterval{60000}; // how often the bridge's state and health are published
    BrokerConfig broker;
    DiscoveryConfig discovery;
    std::vector<BusConfig> buses;
};

struct ConfigResult {
    std::optional<BridgeConfig> config;
    std::string error; // "where: what" when config is empty
};

// Parses the text of a configuration file. Relative file names in it (password, CA,
// certificate, key) are taken relative to baseDirectory.
ConfigResult ParseConfig(const std::string& text, const std::string& baseDirectory);

// Reads and parses a configuration file.
ConfigResult LoadConfig(const std::string& path);

// A name usable as one MQTT topic level: not empty, at most 64 bytes, printable ASCII or UTF-8
// without '/', '+', '#' and blanks.
bool IsTopicLevel(const std::string& name);

// Whether the broker and topics of two configurations are the same (a reload that changes them
// starts the MQTT side afresh).
bool SameBrokerAndTopics(const BridgeConfig& a, const BridgeConfig& b);

} // namespace bridge
