#include "foundation/AppDir.h"
#include "shell/MessageDlgFa.h"
#include "shell/Seams.h"
#include "tables/core/DataTable.h"
#include "tables/core/TableCore.h"
#include "tables/core/TableDocument.h"
#include "tables/core/TableFile.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableGridModel.h"
#include "tables/ui/untDataStep.h"
#include "tables/ui/untSaveTable.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace DataStepTexts;

namespace {

// One call of the message dialog as the responder saw it. Kind and Buttons are kept as plain
// integers, which is why the tests cast the mt values before comparing.
struct ShownMessage
{
    QString Text;
    int Kind;
    int Buttons;
};

// A file that cannot be opened gives an empty array, the same as an empty file. Where existence
// matters, a test checks it separately.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Titles are listed in grid order, with the tick column's title among them.
QStringList Titles(TframeTable* frame)
{
    QStringList titles;
    for (const GridColumn& c : frame->core()->Columns())
        titles.append(c.Caption);
    return titles;
}

// Writes to the first record through Edit and Post, the way that marks the table as changed. It
// needs a record to be there, which a new table has.
void Edit(TframeTable* frame, const QString& fieldName, const QString& text)
{
    DataTable* data = frame->getDataTable();
    data->First();
    data->Edit();
    data->FieldByName(fieldName)->SetAsString(text);
    data->Post();
}

}   // namespace

class TestDataStep final : public QObject
{
    Q_OBJECT

    QTemporaryDir* FAppDir = nullptr;
    QTemporaryDir* FDir = nullptr;
    TfrmDataStep* FStep = nullptr;
    QList<ShownMessage> FMessages;
    QList<int> FAnswers;      // MessageDlgFa answers, in order; OK when empty
    QStringList FFilePicks;   // file dialog answers, in order; cancel when empty
    int FFileDialogs = 0;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    QTabWidget* Tabs() const { return FStep->PageControl; }
    QStringList Texts() const
    {
        QStringList t;
        for (const ShownMessage& m : FMessages)
            t.append(m.Text);
        return t;
    }

private slots:
    void init()
    {
        FAppDir = new QTemporaryDir;
        FDir = new QTemporaryDir;
        setAppDir(FAppDir->path());
        FMessages.clear();
        FAnswers.clear();
        FFilePicks.clear();
        FFileDialogs = 0;
        // Both responders are set before the window is created, so no real dialog can open and
        // block the run. They capture this, which is why cleanup has to remove them.
        setMessageDlgResponder([this](const QString& text, int kind, int buttons) {
            FMessages.append({text, kind, buttons});
            return FAnswers.isEmpty() ? int(mrOk) : FAnswers.takeFirst();
        });
        setFileDialogResponder([this](FileDialogKind, const QString&, const QString&) {
            ++FFileDialogs;
            return FFilePicks.isEmpty() ? QString() : FFilePicks.takeFirst();
        });
        FStep = new TfrmDataStep;
        FStep->resize(900, 600);
        FStep->show();
    }
    // Runs even when a test stops at a failed comparison. The window goes first, while the
    // responders and folders it may use still exist; the save hook is reset here for tests that
    // set one.
    void cleanup()
    {
        delete FStep;
        setMessageDlgResponder({});
        setFileDialogResponder({});
        TableDocument::setSaveStepHook({});
        setAppDir({});
        delete FDir;
        delete FAppDir;
    }

    void toolbarCaptionsAndHints()
    {
        const QList<QAction*> row1 = {FStep->dxBarButton1, FStep->dxBarButton2, FStep->dxBarButton3,
                                      FStep->dxBarButton4, FStep->dxBarButton5};
        const QStringList captions = {TxtNewTable, TxtOpenFromFile, TxtSaveTable, TxtSaveAs, TxtCloseTable};
        for (int i = 0; i < row1.size(); ++i) {
            QCOMPARE(row1[i]->text(), captions[i]);
            QCOMPARE(row1[i]->toolTip(), captions[i]);
        }
        QCOMPARE(FStep->mnTicks->text(), TxtMenuTicks);
        QCOMPARE(FStep->mnTicks->menu()->actions().size(), 7);   // six items and the group separator
        QCOMPARE(FStep->mnDuplicates->menu()->actions().last()->text(), TxtDeleteDuplicates);
        QVERIFY(Tabs()->isMovable());
        QVERIFY(Tabs()->tabsClosable());
        // isVisible is true only when the parent windows are shown as well, so this relies on the
        // show() call in init.
        QVERIFY(FStep->btnAllTabs->isVisible());
    }

    void newTableHasFourTextColumns()
    {
        FStep->dxBarButton1->trigger();
        QCOMPARE(Tabs()->count(), 1);
        QCOMPARE(Tabs()->tabText(0), TxtNewTable);
        TframeTable* frame = FStep->ActiveTable();
        QVERIFY(frame);
        QCOMPARE(Titles(frame),
                 QStringList({QStringLiteral("انتخاب"), TxtTitleGender, TxtTitleName, TxtTitleFamily, TxtTitleMobile}));
        QVERIFY(frame->DataSaved());
        QCOMPARE(frame->ProgressBar(), FStep->ProgressBar);
        QCOMPARE(FStep->ActiveTableSheet(), Tabs()->widget(0));
        QCOMPARE(FStep->activeTableCore(), frame->core());
    }

    // With no tab open, each of these commands must give up before it shows a message or a file
    // dialog, and both lookups of the active table return null.
    void commandsWithoutTableDoNothing()
    {
        for (QAction* a : {FStep->dxBarButton3, FStep->dxBarButton4, FStep->dxBarButton5, FStep->dxBarButton6,
                           FStep->dxBarButton9, FStep->dxBarButton11, FStep->dxBarButton12, FStep->dxBarButton15,
                           FStep->dxBarButton16, FStep->dxBarButton22})
            a->trigger();
        QCOMPARE(Tabs()->count(), 0);
        QVERIFY(FMessages.isEmpty());
        QCOMPARE(FFileDialogs, 0);
        QCOMPARE(FStep->ActiveTable(), nullptr);
        QCOMPARE(FStep->activeTableCore(), nullptr);
    }

    // FFilePicks is empty here, so the responder returns an empty path, which stands for a
    // cancelled dialog. The tab that was already open stays as it was.
    void openCancelledLeavesTabs()
    {
        FStep->dxBarButton1->trigger();
        FStep->dxBarButton2->trigger();   // the file dialog is cancelled
        QCOMPARE(FFileDialogs, 1);
        QCOMPARE(Tabs()->count(), 1);
        QVERIFY(FMessages.isEmpty());
    }

    // The first save asks for a file and reports success; later saves go to the same file without
    // a word. A star before the tab text shows unsaved changes and disappears after each save.
    void saveNewThenResaveSilently()
    {
        FStep->dxBarButton1->trigger();
        TframeTable* frame = FStep->ActiveTable();
        Edit(frame, QStringLiteral("C4"), QStringLiteral("09121234567"));
        QVERIFY(!frame->DataSaved());
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("* جدول جدید"));

        // The name is given without an extension, and the save adds .vdc.
        FFilePicks = {Path("list")};
        FStep->dxBarButton3->trigger();
        QCOMPARE(Texts(), QStringList{TxtSaved});
        QVERIFY(QFile::exists(Path("list.vdc")));
        QCOMPARE(frame->FileName(), QFileInfo(Path("list.vdc")).absoluteFilePath());
        QVERIFY(frame->DataSaved());
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("list.vdc"));
        // Keeps the bytes of the first version, to compare them later with the "~" file the second
        // save leaves.
        const QByteArray first = ReadAll(Path("list.vdc"));

        // Saved again through "ذخیره جدول": no question, no message, the old version as "~".
        FMessages.clear();
        Edit(frame, QStringLiteral("C2"), QStringLiteral("علی"));
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("* list.vdc"));
        FStep->dxBarButton3->trigger();
        QVERIFY(FMessages.isEmpty());
        QCOMPARE(FFileDialogs, 1);
        QCOMPARE(ReadAll(Path("list.vdc~")), first);
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("list.vdc"));
    }

    // Answering no to the overwrite question leaves the file and its backup byte for byte as they
    // were, and the table stays marked as changed.
    void saveAsAsksAndNoKeepsFiles()
    {
        FStep->dxBarButton1->trigger();
        FFilePicks = {Path("list.vdc")};
        FStep->dxBarButton4->trigger();
        FFilePicks = {Path("list.vdc")};
        FStep->dxBarButton4->trigger();   // again: the file exists now
        // Both files are read just before the refused save, so the comparisons at the end show the
        // effect of that save alone.
        const QByteArray current = ReadAll(Path("list.vdc"));
        const QByteArray backup = ReadAll(Path("list.vdc~"));
        FMessages.clear();
        FAnswers = {mrNo};
        FFilePicks = {Path("list.vdc")};
        Edit(FStep->ActiveTable(), QStringLiteral("C1"), QStringLiteral("x"));
        FStep->dxBarButton4->trigger();
        QCOMPARE(FFileDialogs, 3);   // "ذخیره دوباره" always asks for a name
        QCOMPARE(FMessages.size(), 1);
        QCOMPARE(FMessages[0].Text, TxtOverwriteQuestion);
        QCOMPARE(FMessages[0].Kind, int(mtInformation));
        QCOMPARE(FMessages[0].Buttons, mbYesNo);
        QCOMPARE(ReadAll(Path("list.vdc")), current);
        QCOMPARE(ReadAll(Path("list.vdc~")), backup);
        QVERIFY(!FStep->ActiveTable()->DataSaved());
    }

    // Over an existing file, "ذخیره دوباره" with the real file dialog asks once: the program's own
    // question, not Qt's overwrite question before it.
    void saveAsOverExistingFileAsksOnce()
    {
        FStep->dxBarButton1->trigger();
        FFilePicks = {Path("list.vdc")};
        FStep->dxBarButton4->trigger();
        QVERIFY(QFile::exists(Path("list.vdc")));
        FMessages.clear();
        setFileDialogResponder({});
        QSet<QFileDialog*> dialogs;
        int qtQuestions = 0;
        bool pending = false;
        QTimer user;
        user.setInterval(20);
        connect(&user, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                ++qtQuestions;
                box->button(QMessageBox::Yes)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !pending) {
                // Picks the file and presses Save outside this slot, so that a question the
                // dialog opens is answered by the next tick; again while the dialog stays open.
                dialogs.insert(dialog);
                pending = true;
                QTimer::singleShot(0, dialog, [&, dialog] {
                    // Typed into the name box, as a user does.
                    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(Path("list.vdc"));
                    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                    pending = false;
                });
            }
        });
        user.start();
        FAnswers = {mrYes};
        FStep->dxBarButton4->trigger();
        user.stop();
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(qtQuestions, 0);
        QCOMPARE(Texts(), (QStringList{TxtOverwriteQuestion, TxtSaved}));
        QVERIFY(QFile::exists(Path("list.vdc~")));
    }

    // Saves a table with a changed width, column order and sort, then opens the file in a second
    // tab and expects the same layout. The first tab stays open, so the opened table must be a
    // different frame.
    void openDocumentRestoresTableAndLayout()
    {
        FStep->dxBarButton1->trigger();
        TframeTable* frame = FStep->ActiveTable();
        Edit(frame, QStringLiteral("C2"), QStringLiteral("کاربر گرامی"));   // needs the wide form
        // At this point index 2 is still C2, because the columns have not been moved yet. After
        // opening, the width is looked up by field name, since the place may differ.
        frame->core()->setColumnWidth(2, 177);
        frame->core()->moveColumn(4, 1);
        frame->core()->view().setSort(QStringLiteral("C3"), Qt::DescendingOrder);
        const QStringList order = [&] {
            QStringList names;
            for (const GridColumn& c : frame->core()->Columns())
                names.append(c.FieldName);
            return names;
        }();
        // The extension is in capitals and must be kept like that, both in the file name and on
        // the tab.
        FFilePicks = {Path("people.VDC")};
        FStep->dxBarButton3->trigger();
        QVERIFY(frame->DataSaved());

        FMessages.clear();
        QVERIFY(FStep->OpenTableFile(Path("people.VDC"), true));
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(Tabs()->currentIndex(), 1);
        QCOMPARE(Tabs()->tabText(1), QStringLiteral("people.VDC"));
        TframeTable* opened = FStep->ActiveTable();
        QVERIFY(opened != frame);
        QVERIFY(opened->DataSaved());
        QCOMPARE(opened->FileName(), QFileInfo(Path("people.VDC")).absoluteFilePath());
        // The loaded row plus the empty row InitTable appends.
        QCOMPARE(opened->getDataTable()->RecordCount(), 2);
        QCOMPARE(opened->getDataTable()->FieldByName("C2")->StringAt(opened->getDataTable()->recordId(1)),
                 QStringLiteral("کاربر گرامی"));
        QStringList names;
        for (const GridColumn& c : opened->core()->Columns())
            names.append(c.FieldName);
        QCOMPARE(names, order);
        QCOMPARE(opened->core()->Columns()[std::size_t(opened->core()->columnIndex("C2"))].Width, 177);
        QCOMPARE(opened->core()->view().sortField(), QStringLiteral("C3"));
        QVERIFY(FMessages.isEmpty());
    }

    // Opening a document and saving it keeps its rows: the blank row the grid shows at the end is
    // not written unless something was put into it.
    void savingKeepsTheDocumentsRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("saved");
        QTest::newRow("unchanged, saved twice") << "" << 5;
        QTest::newRow("typed into the blank row") << "type" << 6;
        QTest::newRow("ticked the blank row") << "tick" << 6;
        QTest::newRow("typed, then Down adds a row left blank") << "down" << 6;
    }
    void savingKeepsTheDocumentsRows()
    {
        QFETCH(QString, change);
        QFETCH(int, saved);
        {
            TableCore table;
            table.InitTable(true);
            DataTable& data = *table.getDataTable();
            data.First();
            for (int i = 0; i < 5; ++i) {
                if (i)
                    data.Append();
                else
                    data.Edit();
                data.FieldByName(QStringLiteral("C1"))->SetAsString(QStringLiteral("0912000000%1").arg(i));
                data.Post();
            }
            TableDocument::Save(Path("five.VDC"), data, *table.getSettingTable(), std::nullopt);
        }
        auto rowsOnDisk = [this] {
            DataTable data, setting;
            TableDocument::Load(Path("five.VDC"), data, setting);
            return data.RecordCount();
        };
        QCOMPARE(rowsOnDisk(), 5);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(FStep->OpenTableFile(Path("five.VDC"), true));
            TframeTable* frame = FStep->ActiveTable();
            QCOMPARE(frame->getDataTable()->RecordCount(), 6);   // the grid's blank row at the end
            const int last = frame->model()->rowCount() - 1;
            if (change == "type") {
                frame->model()->setData(frame->model()->index(last, 1), QStringLiteral("09121111111"));
            } else if (change == "tick") {
                frame->tableViewTickClick(last);
            } else if (change == "down") {
                frame->model()->setData(frame->model()->index(last, 1), QStringLiteral("09121111111"));
                frame->focusCell(last, 1);
                frame->tableViewAppendRow();
                QCOMPARE(frame->getDataTable()->RecordCount(), 7);
            }
            FStep->dxBarButton3->trigger();
            QCOMPARE(rowsOnDisk(), saved);
            FStep->closeTableClick();
            if (!change.isEmpty())
                break;
        }
    }

    void unreadableOrMissingFileLeavesNoTab_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain text") << "notes.VDC" << QByteArray("just text\n")
                                    << TxtFileUnreadable + "\n" + TxtDocNotATable;
        // A ZIP archive whose table of contents is cut off.
        QTest::newRow("damaged") << "cut.VDC" << QByteArray("PK\x05\x06\0\0\0\0\x01\0\x01\0\x30\0\0\0\0\0\0\0\0\0", 22)
                                 << TxtFileUnreadable + "\n" + TxtDocDamaged;
        QTest::newRow("missing") << "none.VDC" << QByteArray() << TxtFileMissing;
        // Written by the program's own writer, with a column list naming a column the rows lack.
        auto withColumnList = [](bool tickInRows, const QStringList& listed) {
            DataTable data, setting;
            if (tickInRows)
                data.AddField(QStringLiteral("SelCol"), DataFieldType::Boolean);
            data.AddField(QStringLiteral("C1"), DataFieldType::String, 1000);
            data.Field(data.FieldCount() - 1)->SetStringAt(data.AppendRecordDirect(), QStringLiteral("09121234567"));
            for (const char* name : {"FieldName", "FieldTitle", "FieldType", "Formul"})
                setting.AddField(QString::fromLatin1(name), DataFieldType::String, 100);
            for (const QString& column : listed) {
                const RecordId r = setting.AppendRecordDirect();
                setting.Field(0)->SetStringAt(r, column);
                setting.Field(1)->SetStringAt(r, column);
                setting.Field(2)->SetStringAt(r, column == "SelCol" ? QStringLiteral("ftBoolean")
                                                                    : QStringLiteral("ftString"));
            }
            return TableDocument::buildArchive({TableFile::Write(data), TableFile::Write(setting), std::nullopt},
                                               QStringLiteral("/tmp"));
        };
        QTest::newRow("phantom column") << "phantom.VDC" << withColumnList(true, {"SelCol", "C1", "C2"})
                                        << TxtFileUnreadable + "\n" + TxtDocColumnMissing.arg("C2");
        QTest::newRow("SelCol listed, rows lack it") << "notick.VDC" << withColumnList(false, {"SelCol", "C1"})
                                                     << TxtFileUnreadable + "\n" + TxtDocColumnMissing.arg("SelCol");
    }
    void unreadableOrMissingFileLeavesNoTab()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (!content.isEmpty()) {
            QFile f(Path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        FStep->dxBarButton1->trigger();
        QVERIFY(!FStep->OpenTableFile(Path(name), true));
        QCOMPARE(Tabs()->count(), 1);
        QCOMPARE(Texts(), QStringList{message});
        QCOMPARE(FMessages[0].Kind, int(mtError));
        QCOMPARE(FMessages[0].Buttons, mbOKOnly);
    }

    void saveWithoutNameOrCancelled_data()
    {
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("dialog cancelled") << QStringList{} << QStringList{};
        QTest::newRow("blank name") << QStringList{"   "} << QStringList{TxtNoSavePath};
    }
    // SaveTableDialog returns 2 in both cases, as nothing was saved; only the blank name brings a
    // message. The folder listing includes hidden files, so a leftover temporary file would be
    // noticed too.
    void saveWithoutNameOrCancelled()
    {
        QFETCH(QStringList, picks);
        QFETCH(QStringList, messages);
        FStep->dxBarButton1->trigger();
        FFilePicks = picks;
        QCOMPARE(SaveTableDialog(FStep, FStep->ActiveTable()->getDataTable(), FStep->ActiveTable()->getSettingTable(),
                                 FStep->ActiveTable()->core(), false, QString()),
                 2);
        QCOMPARE(Texts(), messages);
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(Tabs()->tabText(0), TxtNewTable);
    }

    // After one good save, the next is made to fail halfway. The old file must keep its bytes, and
    // the table must stay marked as changed so that the user's edit is not taken as stored.
    void failedSaveKeepsTableUnsaved()
    {
        FStep->dxBarButton1->trigger();
        FFilePicks = {Path("list.vdc")};
        FStep->dxBarButton3->trigger();
        const QByteArray saved = ReadAll(Path("list.vdc"));
        Edit(FStep->ActiveTable(), QStringLiteral("C1"), QStringLiteral("x"));
        FMessages.clear();
        // The hook is called with the name of each save step and throws only at this one, so the
        // failure comes once the new content has been written aside.
        TableDocument::setSaveStepHook([](const char* step) {
            if (QLatin1String(step) == QLatin1String("temporary-written"))
                throw TableDocument::SaveError(QStringLiteral("disk full"));
        });
        QCOMPARE(FStep->saveActiveTable(), 2);
        QCOMPARE(Texts(), QStringList{TxtSaveFailed});
        QVERIFY(!FStep->ActiveTable()->DataSaved());
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("* list.vdc"));
        QCOMPARE(ReadAll(Path("list.vdc")), saved);
    }

    void closeTable_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("closed");
        QTest::newRow("saved: no question") << false << QList<int>{} << QStringList{} << 0 << true;
        QTest::newRow("cancel keeps it") << true << QList<int>{mrCancel} << QStringList{} << 1 << false;
        QTest::newRow("no closes without saving") << true << QList<int>{mrNo} << QStringList{} << 1 << true;
        QTest::newRow("yes then dialog cancelled keeps it") << true << QList<int>{mrYes} << QStringList{} << 1 << false;
        // Saving on close is automatic: a never-saved table asks for a file, then no message.
        QTest::newRow("yes and saved closes") << true << QList<int>{mrYes} << QStringList{"saved"} << 1 << true;
    }
    void closeTable()
    {
        QFETCH(bool, changed);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, picks);
        QFETCH(int, questions);
        QFETCH(bool, closed);
        for (const bool viaCloseButton : {false, true}) {
            FMessages.clear();
            FStep->dxBarButton1->trigger();
            if (changed)
                Edit(FStep->ActiveTable(), QStringLiteral("C1"), QStringLiteral("x"));
            FAnswers = answers;
            FFilePicks.clear();
            for (const QString& p : picks)
                FFilePicks.append(Path(p + (viaCloseButton ? "2" : "1")));
            const int before = Tabs()->count();
            if (viaCloseButton)
                emit Tabs()->tabCloseRequested(Tabs()->currentIndex());
            else
                FStep->dxBarButton5->trigger();
            QCOMPARE(Tabs()->count(), closed ? before - 1 : before);
            QCOMPARE(FMessages.size(), questions);
            if (questions) {
                QCOMPARE(FMessages[0].Text, TxtUnsavedQuestion);
                QCOMPARE(FMessages[0].Buttons, mbYesNoCancel);
            }
        }
    }

    // A value still being typed (its cell editor open) is posted before any table command, so
    // the unsaved question is asked and nothing typed is lost.
    void pendingEditPostedFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("messages");
        const QStringList asked{TxtUnsavedQuestion};
        QTest::newRow("بستن جدول") << "close" << asked;
        QTest::newRow("the tab's close button") << "close button" << asked;
        QTest::newRow("ذخیره جدول") << "save" << QStringList{};
        QTest::newRow("switching tab") << "switch" << QStringList{};
        QTest::newRow("a toolbar menu item") << "menu" << QStringList{};
        QTest::newRow("the grid's pop-up copy") << "copy" << QStringList{};
        QTest::newRow("sorting by a column") << "sort" << QStringList{};
    }
    void pendingEditPostedFirst()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, messages);
        FStep->dxBarButton1->trigger();
        TframeTable* frame = FStep->ActiveTable();
        FFilePicks = {Path("list.vdc")};
        FStep->dxBarButton3->trigger();
        QVERIFY(frame->DataSaved());
        FMessages.clear();
        FStep->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FStep));

        // Typed into the first cell of "نام", the editor left open.
        GridView* grid = frame->TableView();
        const int column = frame->core()->columnIndex(QStringLiteral("C2"));
        frame->focusCell(0, column);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_0);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && grid->isAncestorOf(editor));
        QTest::keyClicks(editor, QStringLiteral("912"));
        QVERIFY(frame->DataSaved());

        FAnswers = {mrCancel};
        if (command == "close") {
            FStep->dxBarButton5->trigger();
        } else if (command == "close button") {
            emit Tabs()->tabCloseRequested(0);
        } else if (command == "save") {
            FStep->dxBarButton3->trigger();
        } else if (command == "switch") {
            FStep->dxBarButton1->trigger();
        } else if (command == "menu") {
            FStep->dxBarButton6->trigger();
        } else if (command == "copy") {
            frame->meCopy->trigger();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0912"));
        } else if (command == "sort") {
            QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(grid->horizontalHeader()->sectionViewportPosition(column) + 30, 10));
        }
        QCOMPARE(Texts(), messages);
        QVERIFY(Tabs()->indexOf(frame->parentWidget()) >= 0);
        const DataTable* data = frame->getDataTable();
        QCOMPARE(data->FieldByName(QStringLiteral("C2"))->StringAt(data->recordId(1)), QStringLiteral("0912"));
        if (command == "save") {
            DataTable onDisk, setting;
            TableDocument::Load(Path("list.vdc"), onDisk, setting);
            QCOMPARE(onDisk.FieldByName(QStringLiteral("C2"))->StringAt(onDisk.recordId(1)), QStringLiteral("0912"));
            QVERIFY(frame->DataSaved());
        } else {
            QVERIFY(!frame->DataSaved());
            QCOMPARE(Tabs()->tabText(Tabs()->indexOf(frame->parentWidget())), QStringLiteral("* list.vdc"));
        }
    }

    // The changed table sits in tab 0 while tab 1 is active. The close button must act on the tab
    // it belongs to: one question is asked for the first table, and the second stays active.
    void closeButtonOfInactiveTabClosesThatTab()
    {
        FStep->dxBarButton1->trigger();
        TframeTable* first = FStep->ActiveTable();
        Edit(first, QStringLiteral("C1"), QStringLiteral("x"));
        FStep->dxBarButton1->trigger();
        QCOMPARE(Tabs()->currentIndex(), 1);
        FAnswers = {mrNo};
        emit Tabs()->tabCloseRequested(0);
        QCOMPARE(Tabs()->count(), 1);
        QVERIFY(FStep->ActiveTable() != first);
        QCOMPARE(FMessages.size(), 1);
    }

    void reorderedTabsKeepTheirTables()
    {
        FStep->dxBarButton1->trigger();
        TframeTable* a = FStep->ActiveTable();
        FStep->dxBarButton1->trigger();
        TframeTable* b = FStep->ActiveTable();
        // The active tab moves with its page, so b is still active, now at index 0. Commands have
        // to find their table by its page and not by the order in which tabs were created.
        Tabs()->tabBar()->moveTab(1, 0);
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(FStep->ActiveTable(), b);
        Tabs()->setCurrentIndex(1);
        QCOMPARE(FStep->ActiveTable(), a);
        // Commands follow the active tab.
        FStep->dxBarButton12->trigger();
        // The command adds one column to the five a new table has, so a has 6 while b keeps 5.
        QCOMPARE(a->core()->columnCount(), 6);
        QCOMPARE(b->core()->columnCount(), 5);
        QCOMPARE(FStep->Tables(), (QList<TframeTable*>{b, a}));
    }

    void allTabsMenuListsTabs()
    {
        FStep->dxBarButton1->trigger();
        FStep->dxBarButton1->trigger();
        QMenu* menu = FStep->btnAllTabs->menu();
        // Emitting the signal stands in for opening the menu, which would otherwise wait for the
        // user. The second tab is active at this point, so triggering the first entry has a
        // visible effect.
        emit menu->aboutToShow();
        QCOMPARE(menu->actions().size(), 2);
        menu->actions().first()->trigger();
        QCOMPARE(Tabs()->currentIndex(), 0);
    }

    void menuCommandsActOnTheActiveTable()
    {
        // The duplicate command asks for the columns of the active tab's table.
        QStringList offered;
        // Notes the columns offered and then cancels, so the table is left unchanged and no result
        // message follows.
        setSelColResponder([&](TfrmSelCol& dialog) {
            offered = dialog.ColName;
            dialog.btnCancel->click();
        });
        // Without a table the dialog is not opened at all, so offered stays empty.
        FStep->dxBarButton22->trigger();
        QCOMPARE(offered, QStringList{});
        FStep->dxBarButton1->trigger();
        FStep->dxBarButton1->trigger();
        // Only the active table gets C5. Seeing it in the offered list proves that the columns
        // come from that table and not from the other tab; the tick column is not offered.
        FStep->ActiveTable()->AddNewCol(QString(), QStringLiteral("x"), ColumnKind::String, true);
        FStep->dxBarButton22->trigger();
        // This responder holds a reference to the local variable offered, and cleanup does not
        // remove it. It is taken away before the comparisons below, since a failed one returns at
        // once.
        setSelColResponder({});
        QCOMPARE(offered, (QStringList{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"),
                                       QStringLiteral("C4"), QStringLiteral("C5")}));
        QVERIFY(FMessages.isEmpty());
    }

    // The clean-up of the focused column: clean values, the rows to fix ticked, the counts in a
    // message, the table marked changed (closing without saving undoes it); a number column is
    // refused with a warning.
    void cleanNumbersFromTheColumnsMenu()
    {
        FStep->dxBarButton1->trigger();
        TframeTable* frame = FStep->ActiveTable();
        DataTable* data = frame->getDataTable();
        const QStringList numbers{"۰۹۱۲ ۱۲۳ ۴۵۶۷", "Sara", "09121111111", "+98-935-000-1111"};
        data->First();
        for (int i = 0; i < numbers.size(); ++i) {
            if (i == 0)
                data->Edit();
            else
                data->Append();
            data->FieldByName(QStringLiteral("C4"))->SetAsString(numbers[i]);
            data->Post();
        }
        frame->setDataSaved(true);
        const int column = frame->core()->columnIndex(QStringLiteral("C4"));
        QAbstractItemModel* model = frame->TableView()->model();
        frame->TableView()->selectionModel()->setCurrentIndex(model->index(0, column), QItemSelectionModel::NoUpdate);

        FStep->mnCleanNumbers->trigger();
        QStringList values;
        QList<bool> ticks;
        for (RecordId id : data->Order()) {
            values << data->FieldByName(QStringLiteral("C4"))->StringAt(id);
            ticks << (data->FieldByName(QStringLiteral("SelCol"))->BoolAt(id) == 1);
        }
        QCOMPARE(values, (QStringList{"09121234567", "Sara", "09121111111", "09350001111"}));
        QCOMPARE(ticks, (QList<bool>{false, true, false, false}));
        QCOMPARE(Texts(),
                 QStringList{QStringLiteral("پاکسازی شماره های موبایل انجام شد .\nاصلاح شده : 2\n"
                                            "از قبل درست : 1\nشماره موبایل نیست : 1 ( این سطرها تیک خورده اند )")});
        QCOMPARE(FMessages[0].Kind, int(mtInformation));
        QCOMPARE(FMessages[0].Buttons, mbOKOnly);
        QCOMPARE(Tabs()->tabText(0), QStringLiteral("* ") + TxtNewTable);
        QCOMPARE(FStep->ProgressBar->value(), 0);

        const QString amount = frame->AddNewCol(QString(), QStringLiteral("مبلغ"), ColumnKind::Float, true);
        frame->TableView()->selectionModel()->setCurrentIndex(model->index(0, frame->core()->columnIndex(amount)),
                                                              QItemSelectionModel::NoUpdate);
        FMessages.clear();
        FStep->mnCleanNumbers->trigger();
        QCOMPARE(Texts(), QStringList{QStringLiteral("پاکسازی شماره ها فقط برای ستونهای متنی امکان پذیر است .")});
        QCOMPARE(FMessages[0].Kind, int(mtWarning));

        FMessages.clear();
        FAnswers = {mrNo};
        FStep->dxBarButton5->trigger();
        QCOMPARE(Texts(), QStringList{TxtUnsavedQuestion});
        QCOMPARE(Tabs()->count(), 0);
    }

    // Runs only when the environment variable names a folder; otherwise QSKIP ends the function
    // and the test is reported as skipped.
    void screenshot()
    {
        const QString out = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("set VELMORA_SCREENSHOT_DIR to keep a picture of the workspace");
        FStep->dxBarButton1->trigger();
        Edit(FStep->ActiveTable(), QStringLiteral("C4"), QStringLiteral("09121234567"));
        FFilePicks = {Path("مشتریان")};
        FStep->dxBarButton3->trigger();
        FStep->dxBarButton1->trigger();
        Edit(FStep->ActiveTable(), QStringLiteral("C2"), QStringLiteral("علی"));
        FStep->dxBarButton1->trigger();
        FStep->ProgressBar->setValue(40);
        // Waiting runs the event loop, so pending layout and paint events are handled before the
        // picture is taken.
        QTest::qWait(50);
        QVERIFY(FStep->grab().save(out + QStringLiteral("/datastep.png")));
        TfrmSaveTable save(FStep, FStep);
        save.ProgressBar->setValue(65);
        save.show();
        QTest::qWait(20);
        QVERIFY(save.grab().save(out + QStringLiteral("/savetable.png")));
        save.AutoSave->stop();
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestDataStep)
#include "tst_datastep.moc"
