// scan: an identification read at every address and baud rate asked for.

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/StopSignals.h"
#include "config/model/BaudTable.h"
#include "config/ops/ModuleScan.h"

namespace cli {

int RunScan(const Options& options, const data::TData& record, std::ostream& out,
            std::ostream& err) {
    const ScanOptions& scan = options.scan;
    std::vector<uint8_t> baudIndexes = scan.baudIndexes;
    // No frame over the LAN converter carries the baud rate: every rate would find the same
    // modules again. One pass, and the rate is not told.
    const bool rateUnknown = record.LinkKind == data::kLinkLan;
    if (rateUnknown && baudIndexes.size() > 1) {
        err << "rt417ctl: přes převodník LAN nelze rychlost modulu zjistit, každý modul se hledá "
               "jednou\n";
    }
    if (rateUnknown || baudIndexes.empty()) {
        baudIndexes.assign(1, config::model::BaudIndexFromRate(record.BaudRate));
    }
    Session session(record);
    const Failure failure = session.Open(baudIndexes.front());
    if (!failure.Ok()) {
        return ReportFailure(err, failure);
    }
    nlohmann::json found = nlohmann::json::array();
    const config::ops::ScanRequest request =
        session.ScanRequestFor(scan.firstAddress, scan.lastAddress, baudIndexes);
    config::ops::ScanCallbacks callbacks;
    // How far the scan got, for a stop by a signal: attempts started, and the last one's place.
    std::size_t attempts = 0;
    uint8_t lastAddress = 0;
    uint8_t lastBaudIndex = 0;
    callbacks.attempt = [&](uint8_t address, uint8_t baudIndex, int) {
        ++attempts;
        lastAddress = address;
        lastBaudIndex = baudIndex;
        if (scan.progress) {
            err << "\r" << config::model::BaudRateFromIndex(baudIndex) << " Bd, adresa "
                << int{address} << "   " << std::flush;
        }
    };
    // SIGINT and SIGTERM end the scan between two addresses, so that what was found is still
    // printed and the exit status tells a script the list is not whole.
    StopSignals signals;
    bool stop = false;
    callbacks.stop = [&stop, &signals] { return stop || signals.Came(); };
    callbacks.found = [&](const config::ops::ScanHit& hit) {
        if (scan.progress) {
            err << "\r" << std::string(40, ' ') << "\r" << std::flush;
        }
        const uint32_t rate = config::model::BaudRateFromIndex(hit.baudIndex);
        if (options.json) {
            found.push_back({{"address", hit.address},
                             {"baud", rateUnknown ? nlohmann::json() : nlohmann::json(rate)},
                             {"ident", hit.ident}});
        } else {
            out << "adresa " << int{hit.address} << ", "
                << (rateUnknown ? std::string("rychlost nelze přes LAN zjistit")
                                : std::to_string(rate) + " Bd")
                << ": " << Printable(hit.ident) << std::endl;
        }
        stop = scan.first;
    };
    const config::ops::ScanResult result = config::ops::ScanModules(request, callbacks);
    if (result.code != 0) {
        return ReportFailure(err, session.OpenFailureOf(result.code));
    }
    const std::size_t count = result.hits.size();
    if (scan.progress) {
        err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    }
    const bool interrupted = result.stopped && signals.Came();
    const std::size_t total =
        (std::size_t{scan.lastAddress} - scan.firstAddress + 1) * baudIndexes.size();
    if (options.json) {
        nlohmann::json document = {{"modules", found}};
        if (interrupted) {
            document["stopped"] = true;
            document["attempts"] = attempts;
            document["of"] = total;
        }
        PrintJson(out, document);
    }
    if (interrupted) {
        err << "rt417ctl: hledání zastaveno signálem po " << attempts << " z " << total
            << " pokusů";
        if (attempts > 0) {
            err << " (poslední adresa " << int{lastAddress};
            if (!rateUnknown) {
                err << " při " << config::model::BaudRateFromIndex(lastBaudIndex) << " Bd";
            }
            err << ')';
        }
        err << ", nalezeno modulů: " << count << '\n';
        return kExitInterrupted;
    }
    if (count == 0) {
        // For a script, a scan that found nothing has failed: no module answered.
        err << "rt417ctl: žádný modul neodpověděl (rozhraní " << session.LinkText() << ")\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace cli
