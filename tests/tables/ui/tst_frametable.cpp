#include "shell/MessageDlgFa.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableGridModel.h"
#include "tables/ui/untSelCol.h"
#include "tables/ui/untStringInput.h"
#include "tables/ui/untTable.h"
#include "tests/common/TableFixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

namespace {

// Fills column c of a fixture's table with `count` more rows at once.
void AppendRows(TframeTable& frame, const QString& field, int count, const std::function<QString(int)>& text)
{
    DataTable* d = frame.getDataTable();
    DataField* f = d->FieldByName(field);
    // The rows are written by record id while controls are disabled, and a single bulk notice then
    // stands for all of them. This keeps tests with over 100,000 rows from handling each row
    // singly.
    d->DisableControls();
    for (int i = 0; i < count; ++i)
        f->SetStringAt(d->AppendRecordDirect(), text(i));
    d->NotifyBulkChange();
    d->EnableControls();
}

// Clicks the filter button of a grid column (1 is the first data column) and returns the pop-up
// found among the frame's children, or null when none opened. A pop-up that is still being closed
// could be found instead of the new one, so callers wait for the old one to disappear before they
// open another.
FilterPopup* OpenFilter(TframeTable& frame, int column)
{
    // The cast is unchecked, so the frame's header has to be a FilterHeader. The click goes to the
    // header's viewport because that is the widget which receives the mouse events of an item
    // view.
    auto* header = static_cast<FilterHeader*>(frame.TableView()->horizontalHeader());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->filterButtonRect(column).center());
    return frame.findChild<FilterPopup*>();
}

struct FrameFixture
{
    TframeTable F;
    QStringList Names;
    explicit FrameFixture(std::initializer_list<QStringList> rowList, int columns = 2)
    {
        F.resize(800, 500);
        Names = fillTable(F, QStringList(columns), QList<QStringList>(rowList));
        F.show();
    }
    QString Cell(int row, int column) const { return F.model()->index(row, column).data().toString(); }
};

}   // namespace

class TestFrameTable : public QObject
{
    Q_OBJECT

private slots:
    void init() { setMessageDlgResponder({}); }
    void modelPassesTester();
    void editingThroughModelMarksChanged();
    void tickCellClickToggles();
    void indicatorSelectsRowWithoutTick();
    void deleteAsksFirst();
    void rowNumbersFollowViewAfterSort();
    void rowNumbersWidenToFit();
    void filterPopupKeepsEveryRowNotUnticked();
    void numberFilterListShowsGridText();
    void filterPopupWholeOnScreen();
    void sortArrowBesideFilterButton();
    void searchPanelColoursAndFocus();
    void searchLettersAsOneByDefaultExactOneClickAway();
    void searchSkipsFilteredRowsAndKeepsHitInSight();
    void columnDraggedToFrontLandsSecond();
    void selectionCommands();
    void ticksReportOnProgressBar();
    void formulaColumnShowsResult();
    void wheelClosesEditorWithItsValue();
    void inputStringDialog();
    void chooseColumnsDialog();
    void typingAList();
};

// The tester listens to the model's signals during every step below and fails the test when an
// announced change does not agree with the model's contents. The steps are chosen to cover the
// different kinds of change: rows added and removed, sorting, filtering, ticks, a new column and a
// bulk delete.
void TestFrameTable::modelPassesTester()
{
    FrameFixture t({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    QAbstractItemModelTester tester(t.F.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    DataTable* d = t.F.getDataTable();
    d->Append();
    d->Post();
    d->SetRecNo(2);
    d->Delete();
    t.F.core()->view().setSort(t.Names[0], Qt::DescendingOrder);
    t.F.core()->view().setFilter(t.Names[0], {"a", "c"});
    t.F.CheckTicksClick();
    t.F.AddNewCol({}, {}, ColumnKind::Float, true);
    // From 3 rows, one was appended and one deleted; two more go here, while a sort and a filter
    // are still in force. One record is left, and after clearFilters() the model must show just as
    // many rows as there are records.
    d->DeleteRecords({d->recordId(1), d->recordId(2)});
    t.F.core()->view().clearFilters();
    QCOMPARE(t.F.model()->rowCount(), d->RecordCount());
}

void TestFrameTable::editingThroughModelMarksChanged()
{
    FrameFixture t({{"a", "1"}});
    QSignalSpy caption(&t.F, &TframeTable::captionChanged);
    // setData() is the way a cell editor hands its value to a model, so this stands for typing
    // into the cell.
    QVERIFY(t.F.model()->setData(t.F.model()->index(0, 1), "x"));
    QCOMPARE(t.Cell(0, 1), QString("x"));
    QVERIFY(!t.F.DataSaved());
    // Takes the first argument of the latest captionChanged signal, so the caption has to have
    // been announced at least once.
    QCOMPARE(caption.last().first().toString(), TxtNewTableChanged);
    // A number column refuses a word and keeps its value.
    const QString n = t.F.AddNewCol({}, {}, ColumnKind::Float, true);
    // AddNewCol returns a field name, not a position, so the grid column is looked up from it.
    const int col = t.F.core()->columnIndex(n);
    // The grid groups thousands but the field does not: the value entered as 1234.5 is shown as
    // 1,234.5, and the field's own text stays 1234.5.
    QVERIFY(t.F.model()->setData(t.F.model()->index(0, col), "1234.5"));
    QCOMPARE(t.Cell(0, col), QString("1,234.5"));
    QVERIFY(!t.F.model()->setData(t.F.model()->index(0, col), "abc"));
    QCOMPARE(t.F.getDataTable()->FieldByName(n)->AsString(), QString("1234.5"));
}

void TestFrameTable::tickCellClickToggles()
{
    FrameFixture t({{"a"}, {"b"}});
    // The click position comes from the view's layout, which can be relied on once the window is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&t.F));
    const QRect cell = t.F.TableView()->visualRect(t.F.model()->index(1, 0));
    QTest::mouseClick(t.F.TableView()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(t.F.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(!t.F.DataSaved());
    // A click on a tick cell changes the tick but must not leave the focus in the tick column.
    QVERIFY(t.F.focusedColumn() != 0);
    QTest::mouseClick(t.F.TableView()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(t.F.model()->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

void TestFrameTable::indicatorSelectsRowWithoutTick()
{
    FrameFixture t({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // A click on the row indicator selects the row over its data columns 1 and 2. Column 0 is left
    // out, so selecting a row does not take in its tick.
    t.F.tableViewIndicatorClick(1, {});
    QCOMPARE(t.F.selectedRows(), std::vector<int>({1}));
    QCOMPARE(t.F.selectedColumns(), std::vector<int>({1, 2}));
    // With Shift the selection grows from the row clicked before, giving rows 1 to 2.
    t.F.tableViewIndicatorClick(2, Qt::ShiftModifier);
    QCOMPARE(t.F.selectedRows(), std::vector<int>({1, 2}));
    QCOMPARE(t.F.selectedColumns(), std::vector<int>({1, 2}));
}

void TestFrameTable::deleteAsksFirst()
{
    FrameFixture t({{"a"}, {"b"}, {"c"}});
    QStringList asked;
    int answer = mrNo;
    // The responder answers in place of the message box. It logs text, kind and buttons as one
    // string and reads `answer` by reference, so changing that variable changes the next reply.
    setMessageDlgResponder([&](const QString& text, int kind, int buttons) -> int {
        asked << QString("%1|%2|%3").arg(text).arg(kind).arg(buttons);
        return answer;
    });
    // Focusing row 0 sets the start of the range, so the Shift click on row 2 selects all three
    // rows.
    t.F.focusCell(0, 1);
    t.F.tableViewIndicatorClick(2, Qt::ShiftModifier);
    t.F.meDelRowClick();
    // Exactly one question was asked for the three rows, and the answer No left them in place.
    QCOMPARE(asked, QStringList({QString("%1|%2|%3").arg(TxtAreYouSure).arg(int(mtInformation)).arg(mbYesNo)}));
    QCOMPARE(t.F.getDataTable()->RecordCount(), 3);
    answer = mrYes;
    // The selection has survived the refusal, so the same three rows go now. This time the command
    // runs through its menu action instead of the direct call.
    t.F.meDelRow->trigger();
    QCOMPARE(t.F.getDataTable()->RecordCount(), 0);
    QVERIFY(!t.F.DataSaved());
}

void TestFrameTable::rowNumbersFollowViewAfterSort()
{
    FrameFixture t({{"c"}, {"a"}, {"b"}}, 1);
    // Focuses the record "c", which ascending order moves from row 0 to row 2.
    t.F.focusCell(0, 1);
    t.F.core()->view().setSort(t.Names[0], Qt::AscendingOrder);
    QCOMPARE(t.Cell(0, 1), QString("a"));
    QCOMPARE(t.F.focusedRow(), 2);   // the focused record stays focused where sorting put it
    // The navigator counts by place in the view: "c" was entered first but now stands third of
    // three.
    QCOMPARE(t.F.Navigator()->infoText(), QString("3 Of 3"));
    // The row headers number the places in the view, so they still read 1, 2, 3 after sorting.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(t.F.model()->headerData(r, Qt::Vertical).toInt(), r + 1);
}

void TestFrameTable::rowNumbersWidenToFit()
{
    FrameFixture t({{"a"}}, 1);
    QHeaderView* numbers = t.F.TableView()->verticalHeader();
    // This is the width while the numbers are short; the checks below compare against it.
    QCOMPARE(numbers->width(), 40);
    // With the row "a" from the fixture this makes 123,456 rows, the first total here that needs
    // six digits.
    AppendRows(t.F, t.Names[0], 123455, [](int i) { return QString::number(i); });
    QCOMPARE(t.F.model()->rowCount(), 123456);
    // Six digits and the 2-pixel margins each side fit: no more "99998" for row 999,987.
    QVERIFY(numbers->width() >= numbers->fontMetrics().horizontalAdvance(QStringLiteral("123456")) + 4);
    // Each hidden value occurs once, so 123,454 rows remain and the numbers still have six digits.
    t.F.core()->view().setHiddenValues(t.Names[0], {"1", "2"});   // fewer rows, same digits
    QVERIFY(numbers->width() > 40);
}

// 150,000 distinct numbers: the pop-up lists every one, unticking one hides that one alone,
// untick all hides all, tick all takes the filter away.
void TestFrameTable::filterPopupKeepsEveryRowNotUnticked()
{
    FrameFixture t({{"a"}}, 1);
    QVERIFY(QTest::qWaitForWindowExposed(&t.F));
    // The index is padded to seven digits, so 120000 becomes 09120120000. All values differ, and
    // with "a" the list has 150,001 entries.
    AppendRows(t.F, t.Names[0], 150000, [](int i) { return QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')); });
    const int all = t.F.model()->rowCount();

    FilterPopup* popup = OpenFilter(t.F, 1);
    QVERIFY(popup);
    FilterValueModel* values = popup->Values();
    QAbstractItemModelTester tester(values, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(values->rowCount(), 150001);
    // Only 09120120000 contains these digits, so the list narrows to one entry and index 0 below
    // is that entry. Its untick has to last when the search is cleared and the list is whole
    // again.
    QTest::keyClicks(popup->SearchBox(), "0120000");
    QCOMPARE(values->rowCount(), 1);
    QVERIFY(values->setData(values->index(0), Qt::Unchecked, Qt::CheckStateRole));
    popup->SearchBox()->clear();
    QCOMPARE(values->rowCount(), 150001);
    popup->OkButton()->click();
    QCOMPARE(t.F.model()->rowCount(), all - 1);
    // The filter is kept as the set of hidden values, here a single one, and not as the 150,000
    // values that stay visible.
    QCOMPARE(t.F.core()->view().hiddenValues(t.Names[0]), QSet<QString>({"09120120000"}));
    // The closed pop-up goes away in the event loop. Waiting for that keeps the next OpenFilter()
    // from finding the old one.
    QTRY_VERIFY(!t.F.findChild<FilterPopup*>());

    popup = OpenFilter(t.F, 1);
    QVERIFY(popup);
    // A newly opened pop-up has to show the filter in force, so the value hidden before comes up
    // unticked.
    popup->SearchBox()->setText("09120120000");
    QCOMPARE(popup->Values()->index(0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    popup->SearchBox()->clear();
    popup->UncheckAllButton()->click();
    popup->OkButton()->click();
    QCOMPARE(t.F.model()->rowCount(), 0);
    QTRY_VERIFY(!t.F.findChild<FilterPopup*>());

    popup = OpenFilter(t.F, 1);
    QVERIFY(popup);
    // The pop-up still offers its values although the grid shows no rows at all. Ticking them all
    // must remove the filter itself, which isFiltered() tells apart from a filter that happens to
    // hide nothing.
    popup->CheckAllButton()->click();
    popup->OkButton()->click();
    QVERIFY(!t.F.core()->view().isFiltered());
    QCOMPARE(t.F.model()->rowCount(), all);
}

// The pop-up opens beneath its button towards the reading direction and never past the screen's
// edge, for the columns at both edges of a full-width window, in both directions.
void TestFrameTable::filterPopupWholeOnScreen()
{
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        FrameFixture t({{"a", "b"}});
        const QRect free = t.F.screen()->availableGeometry();
        t.F.setLayoutDirection(direction);
        t.F.setGeometry(free);
        QVERIFY(QTest::qWaitForWindowExposed(&t.F));
        auto* header = static_cast<FilterHeader*>(t.F.TableView()->horizontalHeader());
        for (const int column : {1, 2}) {
            header->resizeSection(column, column == 1 ? 120 : free.width());   // the second reaches past the edge
            FilterPopup* popup = OpenFilter(t.F, column);
            QVERIFY(popup);
            const QRect button(header->mapToGlobal(header->filterButtonRect(column).topLeft()),
                               header->filterButtonRect(column).size());
            // (a few pixels of slack: the offscreen platform puts a frame of its own around windows)
            const QRect shown = popup->frameGeometry();
            QVERIFY2(
                free.adjusted(-4, -4, 4, 4).contains(shown),
                qPrintable(QStringLiteral("column %1: x %2 width %3").arg(column).arg(shown.x()).arg(shown.width())));
            if (free.contains(button))
                QVERIFY(shown.left() <= button.center().x() && button.center().x() <= shown.right());
            popup->close();
            QTRY_VERIFY(!t.F.findChild<FilterPopup*>());
        }
    }
}

void TestFrameTable::numberFilterListShowsGridText()
{
    FrameFixture t({{"a"}}, 1);
    const QString n = t.F.AddNewCol({}, {}, ColumnKind::Float, true);
    DataTable* d = t.F.getDataTable();
    // The larger number goes into the first record and the smaller into the second, so the order
    // of entry differs from the numeric order checked below.
    d->First();
    d->Edit();
    d->FieldByName(n)->SetAsString("1234567");
    d->Post();
    d->Append();
    d->FieldByName(n)->SetAsString("98.5");
    d->Post();
    FilterPopup* popup = OpenFilter(t.F, t.F.core()->columnIndex(n));
    QVERIFY(popup);
    // The list is ordered by number. As text, "1,234,567" would come before "98.5", because 1
    // sorts before 9.
    QCOMPARE(popup->Values()->index(0).data().toString(), QString("98.5"));
    QCOMPARE(popup->Values()->index(1).data().toString(), QString("1,234,567"));
    // The pop-up's entry and the grid cell must have the same text, separators included.
    QCOMPARE(popup->Values()->index(1).data().toString(), t.Cell(0, t.F.core()->columnIndex(n)));
    popup->SearchBox()->setText("1,234");   // found as shown, and as typed without separators
    QCOMPARE(popup->Values()->rowCount(), 1);
    popup->SearchBox()->setText("1234");
    QCOMPARE(popup->Values()->rowCount(), 1);
    popup->close();
}

// A filterable column's arrow is drawn beside its filter button, not under it.
void TestFrameTable::sortArrowBesideFilterButton()
{
    FrameFixture t({{"b"}, {"a"}}, 1);
    QVERIFY(QTest::qWaitForWindowExposed(&t.F));
    auto* header = static_cast<FilterHeader*>(t.F.TableView()->horizontalHeader());
    const QRect arrow = header->sortArrowRect(1);
    const QImage before = header->viewport()->grab().toImage();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 50, header->height() / 2));
    QCOMPARE(t.F.core()->view().sortField(), t.Names[0]);
    QCOMPARE(t.Cell(0, 1), QString("a"));
    const QImage after = header->viewport()->grab().toImage();
    int changed = 0;
    for (int y = arrow.top(); y <= arrow.bottom(); ++y)
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    QVERIFY(changed > 5);
}

// The panel's switch is on at first: "علی" typed on a Persian keyboard finds "علي" typed on an
// Arabic one; one click makes the search exact. A column filter's list opens with the same
// setting, and changing it there changes the panel's.
void TestFrameTable::searchLettersAsOneByDefaultExactOneClickAway()
{
    FrameFixture t({{"x", "y"}, {"علي", "كاظم"}, {"۰۹۱۲", "z"}});
    QVERIFY(QTest::qWaitForWindowExposed(&t.F));
    t.F.focusCell(0, 1);
    t.F.Search->trigger();
    QVERIFY(t.F.btnSearchLetters->isVisible());
    QVERIFY(t.F.btnSearchLetters->isChecked());
    t.F.edtSearch->setText("علی");
    t.F.btnSearchNext->click();
    QCOMPARE(t.F.focusedRow(), 1);
    t.F.edtSearch->setText("0912");
    t.F.btnSearchNext->click();
    QCOMPARE(t.F.focusedRow(), 2);

    QTest::mouseClick(t.F.btnSearchLetters, Qt::LeftButton);
    QVERIFY(!t.F.btnSearchLetters->isChecked());
    t.F.focusCell(0, 1);
    t.F.edtSearch->setText("علی");
    t.F.btnSearchNext->click();
    QCOMPARE(t.F.edtSearch->palette().color(QPalette::Base), QColor(0xff, 0x60, 0x60));
    QCOMPARE(t.F.focusedRow(), 0);

    FilterPopup* popup = OpenFilter(t.F, 2);
    QVERIFY(popup);
    QVERIFY(!popup->LettersBox()->isChecked());
    popup->SearchBox()->setText("کاظم");
    QCOMPARE(popup->Values()->rowCount(), 0);
    popup->LettersBox()->click();
    QCOMPARE(popup->Values()->rowCount(), 1);
    QCOMPARE(popup->Values()->index(0).data().toString(), QStringLiteral("كاظم"));
    QVERIFY(t.F.btnSearchLetters->isChecked());
    popup->close();
}

void TestFrameTable::searchPanelColoursAndFocus()
{
    // The only match for the later search is "Ali" at row 0, column 2, while the focus starts at
    // row 2, column 1.
    FrameFixture t({{"x", "Ali"}, {"y", "z"}, {"w", "v"}});
    t.F.activateWindow();
    t.F.focusCell(2, 1);
    t.F.Search->trigger();
    QVERIFY(t.F.gbSearch->isVisible());
    t.F.edtSearch->setText("nothing");
    t.F.btnSearchBack->click();
    QCOMPARE(t.F.edtSearch->palette().color(QPalette::Base), QColor(0xff, 0x60, 0x60));
    QCOMPARE(t.F.focusedRow(), 2);   // the failed search went back to the focused record and column
    QCOMPARE(t.F.focusedColumn(), 1);
    // The search ignores case, so ALI finds "Ali", and searching back moves the focus up to it.
    t.F.edtSearch->setText("ALI");   // typing paints it white again
    QCOMPARE(t.F.edtSearch->palette().color(QPalette::Base), QColor(Qt::white));
    t.F.btnSearchBack->click();
    QCOMPARE(t.F.focusedRow(), 0);
    QCOMPARE(t.F.focusedColumn(), 2);
    // The data table follows the focus: grid row 0 is record number 1.
    QCOMPARE(t.F.getDataTable()->RecNo(), 1);
    t.F.btnSearchClose->click();
    QVERIFY(!t.F.gbSearch->isVisible());
}

// A row the column filter hides is never a hit, and the found cell is on screen, not under
// the search panel (also the first row, which the grid cannot scroll below the panel).
void TestFrameTable::searchSkipsFilteredRowsAndKeepsHitInSight()
{
    FrameFixture t({});
    DataTable* d = t.F.getDataTable();
    d->First();
    for (int r = 0; r < 60; ++r) {
        if (r)
            d->Append();
        else
            d->Edit();
        d->FieldByName(t.Names[0])->SetAsString(QStringLiteral("n%1").arg(r));
        d->FieldByName(t.Names[1])->SetAsString(r % 20 == 0 ? QStringLiteral("Ali") : QStringLiteral("-"));
        d->Post();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&t.F));
    t.F.core()->view().setHiddenValues(t.Names[0], {QStringLiteral("n20")});
    auto shownRecNo = [&] { return d->RecNo(); };
    auto hitInSight = [&] {
        GridView* grid = t.F.TableView();
        const QRect cell = grid->visualRect(grid->currentIndex());
        const QRect onFrame(grid->viewport()->mapTo(&t.F, cell.topLeft()), cell.size());
        return grid->viewport()->rect().contains(cell) && !t.F.gbSearch->geometry().intersects(onFrame);
    };

    t.F.activateWindow();
    t.F.focusCell(0, 1);
    t.F.Search->trigger();
    t.F.edtSearch->setText("ali");
    t.F.btnSearchNext->click();
    QCOMPARE(shownRecNo(), 41);   // past the hidden record 21
    QCOMPARE(t.F.focusedRow(), 39);
    QCOMPARE(t.F.focusedColumn(), 2);
    QCOMPARE(t.F.edtSearch->palette().color(QPalette::Base), QColor(Qt::white));
    QVERIFY(hitInSight());
    t.F.btnSearchNext->click();   // nothing further down: red, the focus stays
    QCOMPARE(t.F.edtSearch->palette().color(QPalette::Base), QColor(0xff, 0x60, 0x60));
    QCOMPARE(shownRecNo(), 41);
    t.F.btnSearchBack->click();   // and upward over the hidden row to the first
    QCOMPARE(shownRecNo(), 1);
    QCOMPARE(t.F.focusedRow(), 0);
    QVERIFY(hitInSight());
}

void TestFrameTable::columnDraggedToFrontLandsSecond()
{
    FrameFixture t({{"a", "b", "c"}}, 3);
    // The column is dropped on place 0, but the tick column keeps that place. The order becomes
    // ticks, C3, C1, C2, and the cells move along with their headings.
    t.F.TableViewColumnPosChanged(3, 0);
    QCOMPARE(t.F.model()->headerData(0, Qt::Horizontal).toString(), TxtTickTitle);
    QCOMPARE(t.F.model()->headerData(1, Qt::Horizontal).toString(), QString("C3"));
    QCOMPARE(t.Cell(0, 1), QString("c"));
}

void TestFrameTable::selectionCommands()
{
    FrameFixture t({{"a", "1"}, {"b", "2"}});
    t.F.focusCell(1, 2);
    // Selects every row, but only in the focused column 2.
    t.F.meSelCol->trigger();
    QCOMPARE(t.F.selectedRows(), std::vector<int>({0, 1}));
    QCOMPARE(t.F.selectedColumns(), std::vector<int>({2}));
    t.F.meSelAll->trigger();
    QCOMPARE(t.F.selectedColumns(), std::vector<int>({1, 2}));
    FrameFixture empty({}, 1);
    // A fixture without lists still has one blank record, so it is deleted to get a table with no
    // rows.
    empty.F.getDataTable()->Delete();
    empty.F.meSelAllClick();   // nothing to select: no failure
    empty.F.meSelRowClick();
    QCOMPARE(empty.F.selectedRows().size(), std::size_t(0));
}

void TestFrameTable::ticksReportOnProgressBar()
{
    FrameFixture t({{"a"}, {"b"}, {"c"}});
    QProgressBar bar;
    t.F.setProgressBar(&bar);
    t.F.CheckTicks->trigger();
    // The bar runs over row indexes, so three rows give a maximum of 2. Its value is back at 0
    // when the command is done.
    QCOMPARE(bar.maximum(), 2);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(t.F.core()->tickedCount(), 3);
    t.F.InvertTicks->trigger();
    QCOMPARE(t.F.core()->tickedCount(), 0);
}

void TestFrameTable::formulaColumnShowsResult()
{
    FrameFixture t({{"2", "3"}});
    DataTable* d = t.F.getDataTable();
    // The field is added to the data table directly, so it has no grid column until one is put in
    // the column list below.
    d->AddField("F", DataFieldType::AutoInc);
    std::vector<GridColumn> cols = t.F.core()->Columns();
    // The & operator joins texts: 2 and 3 with "-" between them give "2-3", not a subtraction. The
    // new column comes after ticks, C1 and C2, so it is grid column 3.
    cols.push_back({"F", "Sum", ColumnKind::AutoInc, "[C1] & \"-\" & [C2]", 100, true});
    t.F.core()->setColumns(cols);
    QCOMPARE(t.Cell(0, 3), QString("2-3"));
    // A formula column is closed to editing in two ways: its flags offer no editor, and the model
    // refuses a value set by code.
    QVERIFY(!(t.F.model()->flags(t.F.model()->index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!t.F.model()->setData(t.F.model()->index(0, 3), "9"));
}

void TestFrameTable::wheelClosesEditorWithItsValue()
{
    FrameFixture t({{"a"}, {"b"}});
    t.F.activateWindow();
    const QModelIndex cell = t.F.model()->index(1, 1);
    t.F.focusCell(1, 1);
    t.F.TableView()->edit(cell);
    QVERIFY(t.F.TableView()->isEditing());
    auto* editor = t.F.TableView()->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("typed");
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent wheel(QPointF(10, 10), t.F.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers at once, so the editor must already be closed on the next line, with
    // its text stored and not dropped.
    QApplication::sendEvent(t.F.TableView()->viewport(), &wheel);
    QVERIFY(!t.F.TableView()->isEditing());
    QCOMPARE(t.Cell(1, 1), QString("typed"));
}

void TestFrameTable::inputStringDialog()
{
    // The responder gets the dialog in place of a user. When the prompt or the default text is
    // wrong it rejects, and the comparison below then fails.
    setStringInputResponder([](TfrmStringInput& dialog) -> int {
        if (dialog.lblText->text() != "prompt" || dialog.edtText->text() != "def")
            return int(QDialog::Rejected);
        dialog.edtText->setText("typed");
        return int(QDialog::Accepted);
    });
    QCOMPARE(InputString("prompt", "def"), QString("typed"));
    // An empty prompt has to show the standard label. The responder rejects in that case, so "-1",
    // the result of a cancelled dialog, proves that the label was there.
    setStringInputResponder([](TfrmStringInput& dialog) -> int {
        return dialog.lblText->text() == TxtInputLabel ? int(QDialog::Rejected) : int(QDialog::Accepted);
    });
    QCOMPARE(InputString({}, {}), QString("-1"));
    // init() clears only the message responder, so this one is cleared here.
    setStringInputResponder({});
}

void TestFrameTable::chooseColumnsDialog()
{
    FrameFixture t({{"a", "b"}}, 3);
    t.F.core()->setColumnTitle("C2", "Second");
    // The dialog lists titles and leaves out the tick column, hence 3 entries. A QCOMPARE that
    // fails in here leaves only the lambda, but the failure still counts for the test.
    setSelColResponder([](TfrmSelCol& dialog) {
        QCOMPARE(dialog.ColList->count(), 3);
        QCOMPARE(dialog.ColList->item(1)->text(), QString("Second"));
        dialog.ColList->item(0)->setCheckState(Qt::Unchecked);
        dialog.btnOk->click();
    });
    QStringList list{"keep"};
    // The result is 1 for OK and 2 for cancelled. Chosen columns are added by field name after
    // what the list already held, so "Second" comes back as C2.
    QCOMPARE(ChooseColumns(&t.F, list, "prompt"), 1);
    QCOMPARE(list, QStringList({"keep", "C2", "C3"}));
    setSelColResponder([](TfrmSelCol& dialog) {
        for (int i = 0; i < dialog.ColList->count(); ++i)
            dialog.ColList->item(i)->setCheckState(Qt::Unchecked);
        dialog.btnOk->click();   // nothing ticked: cancelled
    });
    QCOMPARE(ChooseColumns(&t.F, list, {}), 2);
    setSelColResponder([](TfrmSelCol& dialog) {
        QCOMPARE(dialog.ColList->count(), 0);
        dialog.btnOk->click();
    });
    // Without a table the dialog has nothing to offer, and OK counts as cancelled. Neither
    // cancelled call has changed the list, which still has its 3 entries.
    QCOMPARE(ChooseColumns(nullptr, list, {}), 2);
    QCOMPARE(list.size(), 3);
    setSelColResponder({});
}

// Typing a list as a new user does: a value, Down, the next value ... on the last row Down opens a
// new row (not below a row still blank), and "جدید" adds its row at the end, wherever the focus
// is; the rows come out in the order typed. "وارد کردن" still inserts before the focused row.
void TestFrameTable::typingAList()
{
    FrameFixture t({{"a"}}, 1);
    GridView* view = t.F.TableView();
    t.F.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.F));
    QToolButton* append = nullptr;
    QToolButton* insert = nullptr;
    // The two buttons are told apart by their tool tips, so a change to those texts has to be made
    // here too.
    for (QToolButton* b : t.F.Navigator()->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("جدید"))
            append = b;
        if (b->toolTip() == QStringLiteral("وارد کردن"))
            insert = b;
    }
    QVERIFY(append && insert);
    QVERIFY(append->isVisible() && insert->isVisible());

    // The focus widget is looked up again before Down, because the first key opens an editor that
    // then has the focus.
    auto type = [&](const QString& text) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);   // from inside the open editor
    };
    t.F.focusCell(0, 1);
    view->setFocus();
    // Row 0 holds "a", so Down on this last row opens a second one. "b" and "c" each add another
    // in the same way, which makes 4 rows with the last one blank.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(t.F.model()->rowCount(), 2);
    type("b");
    type("c");
    QCOMPARE(t.F.model()->rowCount(), 4);
    QCOMPARE(t.F.focusedRow(), 3);
    QTest::keyClick(view, Qt::Key_Down);   // the last row is blank: no second blank row
    QCOMPARE(t.F.model()->rowCount(), 4);
    // "d" is typed into an open editor, and moving the focus to row 0 must store it. Append then
    // adds its row at index 4, although the focus is at the top.
    QTest::keyClicks(view, "d");
    t.F.focusCell(0, 1);
    append->click();
    QCOMPARE(t.F.focusedRow(), 4);
    view->setFocus();
    QTest::keyClicks(view, "e");
    append->click();
    // The focus is not set by hand this time, so the keys go to wherever the append button left
    // it.
    QTest::keyClicks(QApplication::focusWidget(), "f");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(t.Cell(5, 1), QString("f"));   // the editor commits Enter on the next turn of the event loop
    QStringList typed;
    for (int r = 0; r < t.F.model()->rowCount(); ++r)
        typed << t.Cell(r, 1);
    QCOMPARE(typed, QStringList({"a", "b", "c", "d", "e", "f"}));

    t.F.focusCell(1, 1);
    // The blank row takes index 1, the place of the focused "b", which moves down to 2. Six rows
    // become seven.
    insert->click();
    QCOMPARE(t.F.focusedRow(), 1);
    QCOMPARE(t.Cell(1, 1), QString());
    QCOMPARE(t.Cell(2, 1), QString("b"));
    QCOMPARE(t.F.model()->rowCount(), 7);
}

// Makes a QApplication, which widgets need, and runs the tests. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFrameTable)
#include "tst_frametable.moc"
