/*
 * Parses one raw input once per listed operation name, then tries each resulting part as an
 * integer and as a boolean. A ServiceError is the expected way to refuse input and is swallowed,
 * while a broken rule aborts the process so that the fuzzer or the test run sees a crash.
 */
#include "tests/services/fuzz/SoapFuzzTargets.h"

#include "services/ServiceError.h"
#include "services/SoapEnvelope.h"

#include <QByteArray>
#include <cstdlib>

int FuzzSoapReply(const std::uint8_t* data, std::size_t size)
{
    // fromRawData wraps the buffer without copying it, so data must stay valid until this function
    // returns.
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* operation : {"UserLogIn", "SendBulkSMS", "GetActiveProgrammVersion"}) {
        try {
            const SoapReply reply = parseSoapReply(body, QString::fromLatin1(operation));
            for (const SoapReplyPart& part : reply.parts) {
                if (part.hasChildElements && !part.text.isEmpty())
                    std::abort();   // an array part carries items, never text
                try {
                    soapPartToInt(part);
                } catch (const ServiceError&) {
                }
                try {
                    soapPartToBool(part);
                } catch (const ServiceError&) {
                }
            }
        } catch (const ServiceError& e) {
            // Bytes alone can only be unreadable or carry a fault, so an error of another kind,
            // such as a network one, aborts.
            if (e.kind() != ServiceError::Kind::BadReply && e.kind() != ServiceError::Kind::Fault)
                std::abort();
        }
    }
    return 0;
}
