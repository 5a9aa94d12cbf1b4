#pragma once
// Where the bus workers put what they publish: the MQTT client, or a recorder in tests.

#include <string>

namespace bridge {

class Publisher {
public:
    virtual ~Publisher() = default;
    // Retained messages are the topic's state (ident, config, online) and are kept for the
    // next (re)connection; the others are samples, dropped while the broker is away.
    virtual void Publish(const std::string& topic, const std::string& payload, bool retained) = 0;
};

} // namespace bridge
