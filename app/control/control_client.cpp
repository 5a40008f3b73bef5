#include "app/control/control_client.h"

#include <nlohmann/json.hpp>

#include "app/common/json_nesting.h"
#include "app/common/version.h"
#include "platform/ipc/line_client.h"

namespace qp {

int SendControlRequest(const std::string& path, const std::string& request, std::ostream& out, std::ostream& err,
                       int timeoutMs) {
    const ipc::Exchange ex = ipc::ExchangeLine(path, request, timeoutMs);
    if (ex.outcome != ipc::Exchange::Outcome::Answered) {
        err << QP_PROGRAM_NAME ": " << ex.message << "\n";
        return 1;
    }
    if (NestsDeeperThan(ex.text)) {
        err << QP_PROGRAM_NAME ": control socket " << path << ": the reply is nested deeper than " << kMaxJsonNesting
            << " arrays and objects: not read\n";
        return 1;
    }
    out << ex.text << "\n";
    out.flush();
    // A reply nobody can read was not delivered (standard output full or
    // closed): the request's outcome is unknown to the caller.
    if (!out) {
        err << QP_PROGRAM_NAME ": the reply could not be written to standard output: it is lost\n";
        return 1;
    }
    const auto reply = nlohmann::json::parse(ex.text, nullptr, false);
    const bool ok = reply.is_object() && reply.contains("ok") && reply["ok"] == true;
    return ok ? 0 : 1;
}

}  // namespace qp
