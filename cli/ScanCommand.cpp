// scan: an identification read at every address and baud rate asked for.

#include "cli/Commands.h"
#include "cli/Output.h"
#include "config/BaudTable.h"

namespace cli {

int RunScan(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    const ScanOptions& scan = options.scan;
    std::vector<uint8_t> baudIndexes = scan.baudIndexes;
    if (baudIndexes.empty()) {
        baudIndexes.push_back(BaudIndexFromRate(record.BaudRate));
    }
    Session session(record);
    Failure failure;
    if (!session.Open(failure)) {
        return ReportFailure(err, failure);
    }
    nlohmann::json found = nlohmann::json::array();
    std::size_t count = 0;
    bool stop = false;
    for (const uint8_t baudIndex : baudIndexes) {
        if (stop) {
            break;
        }
        const uint32_t rate = BaudRateFromIndex(baudIndex);
        if (!session.Configure(baudIndex, failure)) {
            return ReportFailure(err, failure);
        }
        for (unsigned address = scan.firstAddress; address <= scan.lastAddress && !stop;
             ++address) {
            if (scan.progress) {
                err << "\r" << rate << " Bd, adresa " << address << "   " << std::flush;
            }
            std::string ident;
            // No answer, or a broken one, means no module here; the scan goes on.
            if (!session.Identify(static_cast<uint8_t>(address), ident, failure)) {
                continue;
            }
            if (scan.progress) {
                err << "\r" << std::string(40, ' ') << "\r" << std::flush;
            }
            ++count;
            if (options.json) {
                found.push_back({{"address", address}, {"baud", rate}, {"ident", ident}});
            } else {
                out << "adresa " << address << ", " << rate << " Bd: " << Printable(ident)
                    << std::endl;
            }
            stop = scan.first;
        }
    }
    if (scan.progress) {
        err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    }
    if (options.json) {
        PrintJson(out, {{"modules", found}});
    }
    if (count == 0) {
        // For a script, a scan that found nothing has failed: no module answered.
        err << "rt417ctl: žádný modul neodpověděl\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
