#include "shell/MessageDlgFa.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableCommands.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untStringInput.h"
#include "tables/ui/untTable.h"
#include "tests/common/TableFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Reads through Order(), so the list follows the table's row order.
QStringList Column(TframeTable& f, const QString& field)
{
    QStringList out;
    for (RecordId id : f.getDataTable()->Order())
        out << f.getDataTable()->FieldByName(field)->StringAt(id);
    return out;
}

// The first corner becomes the focused cell, where a paste starts. NoUpdate moves the focus
// without touching the selection, which the next call then replaces. Rows count from 0; column 0
// is not one of Fill's, whose columns start at 1.
void Select(TframeTable& f, int firstRow, int lastRow, int firstCol, int lastCol)
{
    QAbstractItemModel* m = f.TableView()->model();
    f.TableView()->selectionModel()->setCurrentIndex(m->index(firstRow, firstCol), QItemSelectionModel::NoUpdate);
    f.TableView()->selectionModel()->select(QItemSelection(m->index(firstRow, firstCol), m->index(lastRow, lastCol)),
                                            QItemSelectionModel::ClearAndSelect);
}

}   // namespace

class TestTableCommands final : public QObject
{
    Q_OBJECT

    QStringList FMessages;
    int FAnswer = mrYes;

private slots:
    void init()
    {
        FMessages.clear();
        FAnswer = mrYes;
        // Logged as text|kind|buttons. A box with just an OK button gets mrOk; other boxes get
        // FAnswer, so one field steers the yes/no questions.
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FMessages << QStringLiteral("%1|%2|%3").arg(text).arg(kind).arg(buttons);
            return buttons == mbOKOnly ? int(mrOk) : FAnswer;
        });
        // Accepts the column picker with its ticks as they stand.
        setSelColResponder([](TfrmSelCol& dialog) { dialog.btnOk->click(); });
    }
    void cleanup()
    {
        // The responder captures this test object, so it is removed after each test.
        setMessageDlgResponder({});
        setSelColResponder({});
        setStringInputResponder({});
    }

    void copyPasteThroughTheClipboard()
    {
        TframeTable f;
        connectFrameCommands(&f);
        const QStringList names = fillTable(f, {QStringLiteral("x"), QStringLiteral("y")}, {{"a", "b"}, {"c", "d"}});
        Select(f, 0, 1, 1, 2);
        f.meCopy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\rc\td"));

        // Paste it again below, from the focused cell of the second row.
        QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\r\nr\ts\r\n"));
        Select(f, 1, 1, 1, 1);
        f.mePast->trigger();
        QCOMPARE(Column(f, names[0]), (QStringList{"a", "p", "r"}));
        QCOMPARE(Column(f, names[1]), (QStringList{"b", "q", "s"}));
        QVERIFY(!f.DataSaved());

        // An empty clipboard writes nothing.
        QGuiApplication::clipboard()->clear();
        f.mePast->trigger();
        QCOMPARE(f.getDataTable()->RecordCount(), 3);
    }

    // A table at its column limit, or a paste wider than it holds: the window says so and the
    // table stays as it was (the limit must not escape the command as an exception).
    void columnLimitSaidInTheWindow()
    {
        TframeTable f;
        connectFrameCommands(&f);
        fillTable(f, {QStringLiteral("x")}, {{"a"}});
        QGuiApplication::clipboard()->setText(QStringLiteral("p") + QString(MaxTableColumns, QLatin1Char('\t')));
        Select(f, 0, 0, 1, 1);
        f.mePast->trigger();
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(FMessages[0].startsWith(TxtTooManyColumns.arg(MaxTableColumns)));
        QCOMPARE(f.getDataTable()->FieldCount(), 2);
        QCOMPARE(f.getDataTable()->RecordCount(), 1);
        QVERIFY(f.DataSaved());

        f.getDataTable()->DisableControls();
        while (f.getDataTable()->FieldCount() < MaxTableColumns)
            f.core()->AddNewCol({}, {}, ColumnKind::String, true);
        f.getDataTable()->EnableControls();
        FMessages.clear();
        newColumnCommand(&f);
        QCOMPARE(FMessages.size(), 1);
        QVERIFY(FMessages[0].startsWith(TxtTooManyColumns.arg(MaxTableColumns)));
        QCOMPARE(f.getDataTable()->FieldCount(), MaxTableColumns);
    }

    void cutSelectionAndTickedRows()
    {
        TframeTable f;
        connectFrameCommands(&f);
        const QStringList names = fillTable(f, {QStringLiteral("x"), QStringLiteral("y")},
                                            {{"a", "b"}, {"c", "d"}, {"e", "f"}});
        Select(f, 0, 0, 2, 2);
        f.meCut->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
        QCOMPARE(Column(f, names[1]), (QStringList{"", "d", "f"}));

        f.core()->toggleTick(f.getDataTable()->recordId(1));
        f.core()->toggleTick(f.getDataTable()->recordId(3));
        f.mnCutCheckedRows->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\t\re\tf\r"));
        QCOMPARE(Column(f, names[0]), (QStringList{"c"}));
    }

    // Cells picked with Ctrl+click, (0,1) and (2,2): copy, cut and clear touch those two cells
    // only, never the other corners of the rectangle around them.
    void ctrlClickedCellsCopyCutClear()
    {
        TframeTable f;
        connectFrameCommands(&f);
        const QStringList names = fillTable(f, {QStringLiteral("x"), QStringLiteral("y")},
                                            {{"a", "b"}, {"c", "d"}, {"e", "g"}});
        f.resize(500, 300);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        GridView* grid = f.TableView();
        auto pick = [&](int row, int column, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                              grid->visualRect(grid->model()->index(row, column)).center());
        };
        auto pickBoth = [&] {
            grid->clearSelection();
            pick(0, 1, Qt::NoModifier);
            pick(2, 2, Qt::ControlModifier);
            QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 2);
        };
        pickBoth();
        f.meCopy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\rg"));

        QGuiApplication::clipboard()->clear();
        pickBoth();
        f.meCut->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a\rg"));
        QCOMPARE(Column(f, names[0]), (QStringList{"", "c", "e"}));
        QCOMPARE(Column(f, names[1]), (QStringList{"b", "d", ""}));

        f.getDataTable()->First();
        f.getDataTable()->Edit();
        f.getDataTable()->FieldByName(names[0])->SetAsString(QStringLiteral("a"));
        f.getDataTable()->Post();
        pickBoth();
        f.meClear->trigger();
        QCOMPARE(Column(f, names[0]), (QStringList{"", "c", "e"}));
        QCOMPARE(Column(f, names[1]), (QStringList{"b", "d", ""}));
    }

    void selectAndDeleteDuplicates()
    {
        const QList<QStringList> rows = {{"0912"}, {"0912 "}, {"0913"}, {"0912"}};
        const QString found = QStringLiteral("2 عدد مورد تکراری یافت شد .|2|4");
        {
            TframeTable f;
            fillTable(f, {QStringLiteral("موبایل")}, rows);
            SelectDuplicatedRows(&f);
            QCOMPARE(FMessages, (QStringList{QStringLiteral("آیا مطمئن هستید ؟|2|3"), found}));
            QCOMPARE(f.core()->tickedCount(), 2);
        }
        FMessages.clear();
        {
            TframeTable f;
            const QStringList names = fillTable(f, {QStringLiteral("موبایل")}, rows);
            DelDuplicatedRows(&f);
            QCOMPARE(FMessages.last(), found);
            QCOMPARE(Column(f, names[0]), (QStringList{"0912", "0913"}));
        }
    }

    void duplicatesCancelledOrDeclined()
    {
        TframeTable f;
        fillTable(f, {QStringLiteral("k")}, {{"a"}, {"a"}});
        setSelColResponder([](TfrmSelCol& dialog) { dialog.btnCancel->click(); });
        SelectDuplicatedRows(&f);
        QVERIFY(FMessages.isEmpty());
        setSelColResponder([](TfrmSelCol& dialog) {
            for (int i = 0; i < dialog.ColList->count(); ++i)
                dialog.ColList->item(i)->setCheckState(Qt::Unchecked);
            dialog.btnOk->click();
        });
        SelectDuplicatedRows(&f);
        QVERIFY(FMessages.isEmpty());
        setSelColResponder([](TfrmSelCol& dialog) { dialog.btnOk->click(); });
        FAnswer = mrNo;
        SelectDuplicatedRows(&f);
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(f.core()->tickedCount(), 0);
        QVERIFY(f.DataSaved());
    }

    void renameAndDeleteFocusedColumn()
    {
        TframeTable f;
        const QStringList names = fillTable(f, {QStringLiteral("نام"), QStringLiteral("نام خانوادگی")}, {{"a", "b"}});
        Select(f, 0, 0, 1, 1);
        setStringInputResponder([](TfrmStringInput& dialog) {
            dialog.edtText->setText(QStringLiteral("نام خانوادگی"));
            return int(mrOk);
        });
        RenameCol(&f);
        QCOMPARE(f.core()->columnTitle(names[0]), QStringLiteral("نام خانوادگی1"));

        FAnswer = mrNo;
        QVERIFY(!DelCol(&f, QString(), true));
        FAnswer = mrYes;
        QVERIFY(DelCol(&f, QString(), true));
        QVERIFY(!f.getDataTable()->FindField(names[0]));
        QCOMPARE(FMessages,
                 (QStringList{QStringLiteral("آیا مطمئن هستید ؟|2|3"), QStringLiteral("آیا مطمئن هستید ؟|2|3")}));
    }
};

QTEST_MAIN(TestTableCommands)
#include "tst_tablecommands.moc"
