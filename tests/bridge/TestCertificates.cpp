/*
 * Makes keys and certificates by running openssl once for each step in the scratch folder. The
 * constructor builds the argument lists and OpenSsl runs each in a child process, judging it by
 * its exit status. The first failure ends the sequence and leaves its message in error_.
 */
#include "tests/bridge/TestCertificates.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Elliptic-curve keys: quick to make, and every TLS library of the peers takes them.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TestCertificates::TestCertificates() {
    // The server is reached as 127.0.0.1: the name the client checks is that address.
    folder_.Write("server.ext", "subjectAltName=IP:127.0.0.1\n");
    // The order matters: signing server.csr needs the request and also ca.pem and ca.key from the
    // steps before it.
    const std::vector<std::vector<std::string>> steps = {
        Join({"req", "-x509"}, Join(kNewKey, {"-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                                              "-subj", "/CN=rt417 test CA"})),
        Join({"req"}, Join(kNewKey, {"-keyout", "server.key", "-out", "server.csr", "-subj",
                                     "/CN=127.0.0.1"})),
        {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
        Join({"req", "-x509"}, Join(kNewKey, {"-keyout", "strange-ca.key", "-out", "strange-ca.pem",
                                              "-days", "2", "-subj", "/CN=rt417 strange CA"})),
    };
    for (const auto& step : steps) {
        if (!OpenSsl(step)) {
            return;
        }
    }
}

bool TestCertificates::OpenSsl(const std::vector<std::string>& arguments) {
    // Holds pointers into program and arguments, not copies, so both must stay unchanged until the
    // exec; the closing null marks the end of the list for execvp.
    std::vector<char*> argv;
    const std::string program = "openssl";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // Only the child changes folder, so bare names such as ca.pem land in the scratch folder
        // while the test's own working directory stays as it was.
        if (::chdir(folder_.Path().c_str()) != 0) {
            ::_exit(126);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    // WEXITSTATUS means something only after a normal exit, hence WIFEXITED before it. A program
    // that could not be run arrives here as status 127.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error_ = "openssl " + arguments.front() + " failed (is openssl installed?)";
        return false;
    }
    return true;
}
