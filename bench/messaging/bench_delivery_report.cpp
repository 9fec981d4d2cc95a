// Refreshing the delivery statuses of a run of 100,000 messages against velmora-operator on
// loopback: the report's refresh (calls of 80 ids, each answer kept in the send journal) against
// a baseline of the same GetSMSStatus calls with nothing kept, in the same run.
//
//   bench_delivery_report [messages]     (default 100000)

#include "foundation/Settings.h"
#include "messaging/core/DeliveryReport.h"
#include "services/Service.h"
#include "tests/common/OperatorProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int total = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString user = QStringLiteral("bench.user"), password = QStringLiteral("bench pass 1");

    OperatorProcess op;
    if (!op.start({"--settle"})) {
        std::fprintf(stderr, "operator: %s\n", qPrintable(op.lastError()));
        return 1;
    }
    op.setAccount(user, password, qint64(total) * 1000);
    setSettings(op.settings());
    const auto service = GetServiceSoap();

    QTemporaryDir dir;
    SendJournal journal;
    journal.open(dir.filePath(QStringLiteral("SendJournal.sqlite")));
    SMSQueue queue;
    for (int i = 0; i < total; ++i)
        queue.append(QStringLiteral("0%1").arg(9120000000LL + i), QStringLiteral("bench"));
    const qint64 run = journal.beginRun({user, 1, QStringLiteral("bench"), QStringLiteral("cli")}, queue);
    // Sent in large calls: setting the run up is not what is measured.
    constexpr int SetupCall = 5000;
    for (int at = 0; at < total; at += SetupCall) {
        QStringList numbers;
        for (int i = at; i < qMin(total, at + SetupCall); ++i)
            numbers << queue.at(i).Mobile;
        const qint64 batch = journal.batchInFlight(run, at, numbers.size());
        QString error;
        journal.batchAccepted(batch, error,
                              service->SendBulkSMS(user, password, numbers, QStringLiteral("bench"), error));
    }

    DeliveryReport report(journal, run);
    report.load();
    std::printf("messages: %d, calls of %lld ids\n", int(report.rows().size()), qint64(DeliveryReport::CallSize));

    // Baseline: the same calls, answers thrown away.
    QElapsedTimer t;
    t.start();
    for (qsizetype at = 0; at < report.rows().size(); at += DeliveryReport::CallSize) {
        QStringList ids;
        for (qsizetype i = at; i < qMin(report.rows().size(), at + DeliveryReport::CallSize); ++i)
            ids << report.rows().at(i).MessageId;
        QString error;
        service->GetSMSStatus(user, password, ids, error);
    }
    const double baseline = t.elapsed() / 1000.0;

    t.restart();
    const DeliveryReport::Outcome outcome = report.refresh(*service, user, password);
    const double refresh = t.elapsed() / 1000.0;
    if (outcome.Failed || outcome.Asked != total) {
        std::fprintf(stderr, "refresh failed: %s\n", qPrintable(outcome.Detail));
        return 1;
    }
    t.restart();
    DeliveryReport reread(journal, run);
    reread.load();
    const double load = t.elapsed() / 1000.0;

    std::printf("baseline  GetSMSStatus calls only:        %7.2f s\n", baseline);
    std::printf("refresh   calls + statuses in the journal: %7.2f s  (%.2fx the baseline; target < 10 s)\n", refresh,
                refresh / baseline);
    std::printf("load      the report read back:           %7.2f s\n", load);
    return refresh < 10.0 ? 0 : 2;
}
