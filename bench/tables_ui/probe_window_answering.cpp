// Drives the data step window on a table of a million rows as a user would, and reports for each
// long command how long it took, the longest time the window stopped answering (no paint, timer
// or window-system event went through its event loop), how often the shared progress bar moved
// and the longest time it stood still, and the peak memory against the memory before.
//
//   probe_window_answering [rows] [--shots DIR]
//
// Run it under a display of 1366x768 (Xvfb) or with QT_QPA_PLATFORM=offscreen. Baselines from
// the same run: the idle window's longest pause, and the same work through the core alone (no
// window, no progress). With --shots, a picture of the screen is saved halfway through each
// command.

#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/ExportTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/XlsxWriter.h"
#include "tables/ui/ExportWizard.h"
#include "tables/ui/GridPieces.h"
#include "tables/ui/TableGridModel.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// CPU time of the process in ms: on a busy machine the pauses also hold time the process waited
// for a processor.
qint64 CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Resident memory from Linux's /proc: a line of "VmRSS: 204800 kB" gives 204800 / 1024 = 200.
// Where the file can't be opened or has no such line the result is 0, which Print takes as no
// figure for its ratio.
long RssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return 0;
}

// Watches the event loop from inside: a 5 ms timer that fires only when events go through.
class Monitor final : public QObject
{
public:
    // Borrowed, not owned. Without a bar the pauses and memory are still measured, but bar moves
    // and still time stay 0 and no halfway picture is taken.
    QProgressBar* Bar = nullptr;
    QString ShotDir;

    struct Figures
    {
        qint64 Total = 0;          // ms
        qint64 Cpu = 0;            // ms of processor time
        qint64 LongestPause = 0;   // ms between two turns of the event loop
        // Changes as seen by tick: several between two ticks count as one move.
        int BarMoves = 0;
        qint64 LongestStill = 0;   // ms the bar stood still while it was not at 0
        long RssBefore = 0;
        long RssPeak = 0;
    };

    // The clock runs for the object's whole life and start only notes a moment on it; the timer
    // runs between start and stop.
    Monitor()
    {
        FTick.setInterval(5);
        FTick.setTimerType(Qt::PreciseTimer);
        connect(&FTick, &QTimer::timeout, this, &Monitor::tick);
        FClock.start();
    }

    // Begins the figures of one command; name also becomes the picture's file name. Call it right
    // before the command, with stop right after, as everything in between is counted.
    void start(const QString& name)
    {
        FName = name;
        FFigures = {};
        FFigures.RssBefore = RssMb();
        FFigures.RssPeak = FFigures.RssBefore;
        FStarted = FLast = FLastMove = FLastRss = FClock.elapsed();
        FCpuStart = CpuMs();
        FLastValue = Bar ? Bar->value() : 0;
        FShot = false;
        FTick.start();
    }

    Figures stop()
    {
        // A command that never returns to the event loop lets no timer fire. This last tick,
        // called directly, then sees the whole stretch: 800 ms without a turn gives a longest
        // pause of 800 ms.
        tick();
        FTick.stop();
        FFigures.Total = FClock.elapsed() - FStarted;
        FFigures.Cpu = CpuMs() - FCpuStart;
        FFigures.RssPeak = std::max(FFigures.RssPeak, RssMb());
        return FFigures;
    }

    void shot(const QString& suffix)
    {
        if (ShotDir.isEmpty())
            return;
        QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(0);
        if (picture.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            if (QWidget* w = QApplication::activeWindow() ? QApplication::activeWindow()
                                                          : QApplication::topLevelWidgets().value(0))
                picture = w->grab();
        picture.save(ShotDir + QLatin1Char('/') + FName + suffix + QStringLiteral(".png"));
    }

private:
    void tick()
    {
        const qint64 now = FClock.elapsed();
        // In an idle loop this stays near the 5 ms interval; ticks at 100, 105 and 400 ms give a
        // longest pause of 295 ms.
        FFigures.LongestPause = std::max(FFigures.LongestPause, now - FLast);
        FLast = now;
        if (Bar) {
            const int value = Bar->value();
            if (value != FLastValue) {
                ++FFigures.BarMoves;
                // Time spent at 0 isn't counted, since 0 is taken as the bar at rest. A stretch is
                // counted when the next move ends it: a move to 40 at 100 ms and the next at 350
                // ms give 250 ms.
                if (FLastValue != 0)
                    FFigures.LongestStill = std::max(FFigures.LongestStill, now - FLastMove);
                FLastMove = now;
                FLastValue = value;
                // Halfway or later: with a maximum of 100 this first holds at 50. FShot is set
                // before the picture so that each command gets one at most. Taking it happens
                // inside the tick, so with --shots its time adds to the next pause.
                if (!FShot && Bar->maximum() > 0 && value * 2 >= Bar->maximum()) {
                    FShot = true;
                    shot(QString());
                }
            }
        }
        // Reading /proc on every 5 ms tick would itself load the measurement, so these samples are
        // at least 40 ms apart; the peak is the highest sample, not a true maximum.
        if (now - FLastRss >= 40) {
            FFigures.RssPeak = std::max(FFigures.RssPeak, RssMb());
            FLastRss = now;
        }
    }

    QTimer FTick;
    QElapsedTimer FClock;
    QString FName;
    Figures FFigures;
    // Moments on FClock in ms, except FCpuStart, which is a reading of CpuMs.
    qint64 FStarted = 0, FLast = 0, FLastMove = 0, FLastRss = 0, FCpuStart = 0;
    int FLastValue = 0;
    bool FShot = false;
};

void Print(const char* what, const Monitor::Figures& f, const char* baselineName = nullptr, double baselineMs = -1)
{
    std::printf(
        "%-38s %6lld ms (cpu %6lld)  longest pause %4lld ms  bar moves %4d  bar still max %4lld ms  RSS %5ld -> peak %5ld MB (x%.2f)",
        what, f.Total, f.Cpu, f.LongestPause, f.BarMoves, f.LongestStill, f.RssBefore, f.RssPeak,
        f.RssBefore > 0 ? double(f.RssPeak) / double(f.RssBefore) : 0.0);
    if (baselineName)
        std::printf("  | %s %.0f ms", baselineName, baselineMs);
    std::printf("\n");
    std::fflush(stdout);
}

double TimeMs(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

const QStringList FirstNames = {"علی", "محمد", "زهرا", "فاطمه", "حسین", "مریم", "رضا", "سارا", "مهدی", "نرگس"};
const QStringList LastNames = {"رضایی", "محمدی", "حسینی", "کریمی", "احمدی", "موسوی", "جعفری", "صادقی"};
const QStringList Cities = {"تهران", "مشهد", "اصفهان", "شیراز", "تبریز", "کرج", "قم", "اهواز"};

// A list as users bring them: names, distinct mobiles, cities, a note, and the formula column
// [نام] & " از " & [شهر].
void FillTable(TframeTable* frame, int rows)
{
    TableCore* core = frame->core();
    const QString name = core->AddNewCol({}, QStringLiteral("نام"), ColumnKind::String, true);
    const QString family = core->AddNewCol({}, QStringLiteral("نام خانوادگی"), ColumnKind::String, true);
    const QString mobile = core->AddNewCol({}, QStringLiteral("موبایل"), ColumnKind::String, true);
    const QString city = core->AddNewCol({}, QStringLiteral("شهر"), ColumnKind::String, true);
    const QString note = core->AddNewCol({}, QStringLiteral("توضیحات"), ColumnKind::String, true);
    const QString formula = core->AddNewCol({}, QStringLiteral("نام و شهر"), ColumnKind::AutoInc, true);
    // Columns are taken as a copy, so the formula reaches the table only when the whole list is
    // handed back through setColumns.
    std::vector<GridColumn> columns = core->Columns();
    for (GridColumn& c : columns)
        if (c.FieldName == formula)
            c.Formula = QStringLiteral("[نام] & \" از \" & [شهر]");
    core->setColumns(columns);
    DataTable* d = core->getDataTable();
    d->DisableControls();
    d->First();
    d->Delete();   // the new table's empty row
    d->Reserve(std::size_t(rows), 10);
    // The fields are looked up once, after the columns are final, instead of five times for each
    // row.
    DataField* f[5] = {d->FieldByName(name), d->FieldByName(family), d->FieldByName(mobile), d->FieldByName(city),
                       d->FieldByName(note)};
    for (int r = 0; r < rows; ++r) {
        const RecordId id = d->AppendRecordDirect();
        f[0]->SetStringAt(id, FirstNames[r % FirstNames.size()]);
        f[1]->SetStringAt(id, LastNames[(r / 10) % LastNames.size()]);
        f[2]->SetStringAt(id, QStringLiteral("09%1%2").arg(12 + r % 8).arg(r, 7, 10, QLatin1Char('0')));
        f[3]->SetStringAt(id, Cities[(r / 7) % Cities.size()]);
        f[4]->SetStringAt(id, QStringLiteral("مشتری شماره %1").arg(r));
    }
    d->NotifyBulkChange();
    d->EnableControls();
    frame->setDataSaved(true);
}

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rows = 1000000;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--shots") && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (a.toInt() > 0)
            rows = a.toInt();
    }
    QTemporaryDir temp;
    QString nextPath;
    QString nextFilter;
    QStringList messages;
    setFileDialogResponder([&](FileDialogKind, const QString&, const QString&) { return nextPath; });
    setFileFilterChooser([&](const QString&, const QString&) { return nextFilter; });
    setMessageDlgResponder([&](const QString& text, int, int) {
        messages << text;
        return text.contains(QStringLiteral("ذخیره کنید")) ? int(mrNo) : int(mrOk);
    });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora probe"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* step = new TfrmDataStep(&window);
    layout->addWidget(step);
    window.setGeometry(0, 0, 1366, 768);
    window.show();

    Monitor monitor;
    monitor.Bar = step->ProgressBar;
    monitor.ShotDir = shots;

    QTimer::singleShot(0, &app, [&] {
        if (!QTest::qWaitForWindowExposed(&window))
            std::printf("window not exposed\n");
        QTest::qWait(300);
        const long rssStart = RssMb();
        monitor.start(QStringLiteral("idle"));
        QTest::qWait(1000);
        Print("idle window (baseline)", monitor.stop());

        // The import file first, outside the figures: 200,000 rows of the same kind.
        const QString importFile = temp.filePath(QStringLiteral("import.xlsx"));
        {
            SheetSource source;
            source.Headings = {QStringLiteral("نام"), QStringLiteral("نام خانوادگی"), QStringLiteral("موبایل"),
                               QStringLiteral("شهر"), QStringLiteral("توضیحات")};
            source.rowCount = 200000;
            source.ReadRow = [](std::int64_t r, std::vector<QVariant>& cells) {
                cells[0] = FirstNames[r % FirstNames.size()];
                cells[1] = LastNames[(r / 10) % LastNames.size()];
                cells[2] = QStringLiteral("0912%1").arg(r, 7, 10, QLatin1Char('0'));
                cells[3] = Cities[(r / 7) % Cities.size()];
                cells[4] = QStringLiteral("مشتری شماره %1").arg(r);
            };
            writeXlsxFile(importFile, source);
        }

        TframeTable* frame = step->NewTable(false);
        FillTable(frame, rows);
        QTest::qWait(300);
        const long rssTable = RssMb();
        std::printf("rows %d: RSS at start %ld MB, with the table %ld MB\n", frame->getDataTable()->RecordCount(),
                    rssStart, rssTable);
        TableCore* core = frame->core();
        auto* header = static_cast<FilterHeader*>(frame->TableView()->horizontalHeader());
        const int mobileColumn = core->columnIndex(QStringLiteral("C3"));
        const int formulaColumn = core->columnIndex(QStringLiteral("C6"));

        // The filter pop-up on a column of a million distinct mobiles.
        double valuesAlone = TimeMs([&] { core->view().filterValues(QStringLiteral("C3")); });
        monitor.start(QStringLiteral("filter-open"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->filterButtonRect(mobileColumn).center());
        FilterPopup* popup = frame->findChild<FilterPopup*>();
        if (popup && !QTest::qWaitForWindowExposed(popup))
            std::printf("pop-up not exposed\n");
        Print("filter pop-up opens", monitor.stop(), "core values alone", valuesAlone);
        if (popup) {
            std::printf("  values listed: %d\n", popup->Values()->rowCount());
            monitor.shot(QStringLiteral("-popup"));
            qint64 slowest = 0;
            QElapsedTimer key;
            for (QChar c : QStringLiteral("09120001")) {
                key.start();
                QTest::keyClick(static_cast<QWidget*>(popup->SearchBox()), c.toLatin1());
                slowest = std::max(slowest, key.elapsed());
            }
            std::printf("  search box: slowest keystroke %lld ms, %d values match \"09120001\"\n", slowest,
                        popup->Values()->rowCount());
            popup->Values()->setData(popup->Values()->index(0), Qt::Unchecked, Qt::CheckStateRole);
            key.start();
            popup->SearchBox()->clear();
            std::printf("  search cleared in %lld ms\n", key.elapsed());
            monitor.start(QStringLiteral("filter-apply"));
            popup->OkButton()->click();
            Print("filter applied (one value unticked)", monitor.stop());
            std::printf("  rows shown %d of %d\n", frame->model()->rowCount(), frame->getDataTable()->RecordCount());
            QTest::qWait(200);
            monitor.start(QStringLiteral("filter-reopen"));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->filterButtonRect(mobileColumn).center());
            popup = frame->findChild<FilterPopup*>();
            Print("filter pop-up opens again (filtered)", monitor.stop());
            if (popup) {
                // Untick all: every value hidden, then the list opened on that filter.
                popup->UncheckAllButton()->click();
                monitor.start(QStringLiteral("filter-untick-all"));
                popup->OkButton()->click();
                Print("filter applied (untick all)", monitor.stop());
                std::printf("  rows shown %d of %d\n", frame->model()->rowCount(),
                            frame->getDataTable()->RecordCount());
                QTest::qWait(200);
                monitor.start(QStringLiteral("filter-reopen-all-hidden"));
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  header->filterButtonRect(mobileColumn).center());
                popup = frame->findChild<FilterPopup*>();
                Print("filter pop-up opens again (all hidden)", monitor.stop());
            }
            if (popup) {
                popup->CheckAllButton()->click();
                monitor.start(QStringLiteral("filter-clear"));
                popup->OkButton()->click();
                Print("filter removed (tick all)", monitor.stop());
            }
        }
        QTest::qWait(300);

        // Sorting by the formula column: the header click, as a user sorts.
        {
            core->Progress().setSink(nullptr);
            const double alone = TimeMs([&] { core->view().setSort(QStringLiteral("C6"), Qt::DescendingOrder); });
            core->view().clearSort();
            frame->setProgressBar(step->ProgressBar);
            QTest::qWait(300);
            monitor.start(QStringLiteral("sort-formula"));
            const QRect section(header->sectionViewportPosition(formulaColumn), 0, header->sectionSize(formulaColumn),
                                header->height());
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, section.center());
            Print("sort by formula column", monitor.stop(), "core sort alone", alone);
        }
        QTest::qWait(300);

        // Exports through the "to Excel" command, .xlsx and .xls.
        for (const bool xlsx : {true, false}) {
            const QString path = temp.filePath(xlsx ? QStringLiteral("out") : QStringLiteral("out2"));
            core->Progress().setSink(nullptr);
            const double alone = TimeMs([&] {
                exportTableToFile(*core, xlsx ? SheetFormat::Xlsx : SheetFormat::Xls, path + QStringLiteral("-alone"),
                                  {}, {});
            });
            frame->setProgressBar(step->ProgressBar);
            QFile::remove(path + QStringLiteral("-alone"));
            QTest::qWait(300);
            nextPath = path;
            nextFilter = xlsx ? ExcelXlsxFilter : ExcelSaveFilter;
            messages.clear();
            monitor.start(xlsx ? QStringLiteral("export-xlsx") : QStringLiteral("export-xls"));
            step->dxBarButton18->trigger();
            Print(xlsx ? "export .xlsx (to Excel)" : "export .xls (to Excel)", monitor.stop(), "core export alone",
                  alone);
            const QString file = path + (xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"));
            std::printf("  file %lld MB, told: %s\n", QFileInfo(file).size() >> 20,
                        messages.isEmpty() ? "-" : qPrintable(messages.join(QStringLiteral(" / "))));
            QFile::remove(file);
            QTest::qWait(300);
        }

        // Import of a 200,000-row workbook into a new table.
        {
            step->NewTable(true);
            nextPath = importFile;
            QTest::qWait(300);
            monitor.start(QStringLiteral("import-xlsx"));
            step->dxBarButton16->trigger();
            Print("import .xlsx of 200,000 rows", monitor.stop());
            std::printf("  rows now %d\n", step->ActiveTable()->getDataTable()->RecordCount());
        }

        // Memory given back when the tables are closed.
        QTest::qWait(300);
        const long rssBeforeClose = RssMb();
        while (step->ActiveTable())
            step->closeTableClick();
        QTest::qWait(300);
        std::printf("RSS: start %ld MB, with the tables %ld MB, after closing them %ld MB\n", rssStart, rssBeforeClose,
                    RssMb());
        app.quit();
    });
    return app.exec();
}
