#pragma once
// Certificates made for one test run with the openssl program, in a scratch folder removed at
// the end: a certificate authority, a server certificate it signed for 127.0.0.1, and a second
// authority that signed nothing (a client trusting only that one must refuse the server).

#include "tests/support/ScratchDirectory.h"

#include <string>
#include <vector>

class TestCertificates {
public:
    TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // Made; otherwise Error() says which step failed.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    std::string CaFile() const { return folder_.PathOf("ca.pem"); }
    std::string ServerCertFile() const { return folder_.PathOf("server.pem"); }
    std::string ServerKeyFile() const { return folder_.PathOf("server.key"); }
    std::string StrangeCaFile() const { return folder_.PathOf("strange-ca.pem"); }

private:
    // Runs openssl with these arguments in the scratch folder; false when it fails.
    bool OpenSsl(const std::vector<std::string>& arguments);

    testsupport::ScratchDirectory folder_;
    std::string error_;
};
