// Drives the cost review of a send as a user would, against velmora-operator with added latency,
// and reports how long the send button took to return, the longest time the window's event loop
// did not turn (no paint, no timer), the longest time it was held in a nested wait that leaves
// the user's input queued, and when each figure arrived. Baseline from the same run: the idle
// window's longest pause over the same time.
//
//   probe_cost_review [--latency MS] [--size WxH] [--shots DIR]
//
// Run it under a display (Xvfb with a window manager) or with QT_QPA_PLATFORM=offscreen. With
// --shots, pictures of the screen are saved while the figures are on their way and after.

#include "app/ProgramWindows.h"
#include "app/untLogin.h"
#include "app/untMain.h"
#include "foundation/AppDir.h"
#include "messaging/ui/CostPanel.h"
#include "messaging/ui/untSMSQueueStep.h"
#include "messaging/ui/untSMSStep.h"
#include "shell/ApplicationLook.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tests/common/OperatorProcess.h"
#include "tests/messaging/ui/LoopWatch.h"
#include "widgets/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

const QString Awaited = QStringLiteral("در حال دریافت ...");

struct Figures
{
    qint64 ClickMs = 0;
    qint64 CreditMs = -1;
    qint64 PricesMs = -1;
    qint64 DecidedMs = -1;
    qint64 LongestPause = 0;
    qint64 LongestHeld = 0;
};

class Probe
{
public:
    Probe(TfrmMain& main, QString shotDir)
        : FMain(main)
        , FSMSStep(*static_cast<TfrmSMSStep*>(main.FSMSStep()))
        , FQueueStep(*main.FSMSQueueStep())
        , FShotDir(std::move(shotDir))
    {
    }

    // One review from the send button to its decision; shots at the given moments (ms).
    Figures review(const QString& name, const QList<int>& shotsAt, QPushButton* cancelAt = nullptr, int cancelMs = 0)
    {
        Figures f;
        const CostPanel& p = *FQueueStep.costPanel;
        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        FSMSStep.cxButton1->click();
        f.ClickMs = clock.elapsed();
        QList<int> shots = shotsAt;
        bool cancelled = false;
        while (!FQueueStep.EngStatus->isEnabled() && clock.elapsed() < 120000) {
            QTest::qWait(5);
            const qint64 now = clock.elapsed();
            if (f.CreditMs < 0 && p.lblCredit->text() != Awaited)
                f.CreditMs = now;
            if (f.PricesMs < 0 && p.lblPartPrice->text() != Awaited)
                f.PricesMs = now;
            if (!shots.isEmpty() && now >= shots.first())
                shot(QStringLiteral("%1-%2ms").arg(name).arg(shots.takeFirst()));
            if (cancelAt && !cancelled && now >= cancelMs) {
                cancelled = true;
                QTest::mouseClick(cancelAt, Qt::LeftButton);
            }
        }
        f.DecidedMs = clock.elapsed();
        f.LongestPause = watch.longestPauseMs();
        f.LongestHeld = watch.longestHeldMs();
        QTest::qWait(300);
        shot(name + QStringLiteral("-decided"));
        return f;
    }

    void shot(const QString& name)
    {
        if (FShotDir.isEmpty())
            return;
        QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
        if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            picture = FMain.grab();
        picture.save(FShotDir + QStringLiteral("/cost-review-") + name + QStringLiteral(".png"));
    }

private:
    TfrmMain& FMain;
    TfrmSMSStep& FSMSStep;
    TfrmSMSQueueStep& FQueueStep;
    QString FShotDir;
};

void Report(const char* what, const Figures& f, qint64 idlePause)
{
    std::printf("%-34s button returned %5lld ms | credit %6lld ms | prices %6lld ms | decided %6lld ms | "
                "longest pause %4lld ms (target < 100: %s) | held in a wait %4lld ms | idle baseline %lld ms\n",
                what, f.ClickMs, f.CreditMs, f.PricesMs, f.DecidedMs, f.LongestPause,
                f.LongestPause < 100 ? "met" : "MISSED", f.LongestHeld, idlePause);
}

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, const QString& fallback) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const int latency = option("--latency", QStringLiteral("3000")).toInt();
    const QStringList size = option("--size", QStringLiteral("1366x768")).split(QLatin1Char('x'));
    const QString shotDir = option("--shots", QString());
    if (!shotDir.isEmpty())
        QDir().mkpath(shotDir);

    QTemporaryDir dir;
    setAppDir(dir.path());
    setupApplicationLook(app);
    OperatorProcess op;
    if (!op.start()) {
        std::fprintf(stderr, "velmora-operator: %s\n", qPrintable(op.lastError()));
        return 1;
    }
    const QString user = QStringLiteral("ali"), pass = QStringLiteral("secret1234");
    op.setAccountFields({{"user", user},
                         {"password", pass},
                         {"credit", 1000000},
                         {"active", true},
                         {"farsi_price", 120},
                         {"english_price", 100}});
    // The stop question after each review: Yes, and No to saving the rest; OK to anything else.
    QList<int> answers;
    setMessageDlgResponder([&](const QString&, int, int buttons) {
        if (!answers.isEmpty())
            return answers.takeFirst();
        return buttons == mbOKOnly ? int(mrOk) : int(mrNo);
    });
    setShellOpenHandler([](const QString&) { return true; });

    // The program as it starts: signed in without latency, then the operator slows down.
    ProgramWindows windows({});
    windows.show();
    windows.login().edtUserName->setText(user);
    windows.login().edtPassword->setText(pass);
    windows.login().cxButton1Click();
    TfrmMain* main = windows.mainWindow();
    if (!main) {
        std::fprintf(stderr, "the sign-in did not reach the main window\n");
        return 1;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            w->hide();
    main->resize(size.value(0).toInt(), size.value(1).toInt() - 40);
    main->showMaximized();
    QTest::qWaitForWindowExposed(main);
    op.setSwitches({{"latency_ms", latency}});

    // Mode 0, one number.
    auto* s = static_cast<TfrmSMSStep*>(main->FSMSStep());
    main->showStep(1);
    s->SMSText1->setPlainText(QStringLiteral("مشتری گرامی ، سفارش شما آماده تحویل است ."));
    s->rbSendSMSOne->click();
    s->cbNumber1->setEditText(QStringLiteral("09121234567"));

    LoopWatch idle;
    QTest::qWait(latency);
    const qint64 idlePause = idle.longestPauseMs();

    TfrmSMSQueueStep& queueStep = *main->FSMSQueueStep();
    Probe probe(*main, shotDir);
    auto stop = [&] {
        answers = {mrYes, mrNo};
        if (queueStep.isSending())
            QTest::mouseClick(queueStep.EngStatus, Qt::LeftButton);
        QTest::qWait(200);
        main->showStep(1);
    };
    const Figures first = probe.review(QStringLiteral("first"), {500, latency / 2});
    stop();
    const Figures again = probe.review(QStringLiteral("again"), {latency / 2});
    stop();
    auto* cancel = queueStep.costPanel->btnCancelReview;
    const Figures cancelled = probe.review(QStringLiteral("cancelled"), {latency / 4}, cancel, latency / 3);

    std::printf("cost review at %d ms of operator latency, main window %dx%d, platform %s\n", latency, main->width(),
                main->height(), qPrintable(QGuiApplication::platformName()));
    Report("first review (credit and prices)", first, idlePause);
    Report("second review (prices kept)", again, idlePause);
    Report("cancelled while fetching", cancelled, idlePause);
    setMessageDlgResponder({});
    setShellOpenHandler({});
    return 0;
}
