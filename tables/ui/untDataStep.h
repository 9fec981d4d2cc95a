#pragma once

#include "tables/core/ActiveTable.h"
#include "tables/core/TableSink.h"
#include "tables/core/TableTexts.h"
#include "tables/ui/TableWorkspace.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class DataTable;
class QAction;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class TableCore;
class TframeTable;

namespace DataStepTexts {
// The workspace's and the document windows' texts, exactly as the program shows them.
inline const QString TxtNewTable = QStringLiteral("جدول جدید");
inline const QString TxtOpenFromFile = QStringLiteral("انتخاب از فایل");
inline const QString TxtSaveTable = QStringLiteral("ذخیره جدول");
inline const QString TxtSaveAs = QStringLiteral("ذخیره دوباره");
inline const QString TxtCloseTable = QStringLiteral("بستن جدول");
inline const QString TxtMenuTicks = QStringLiteral("تیکها");
inline const QString TxtCheckAll = QStringLiteral("انتخاب همه");
inline const QString TxtUncheckAll = QStringLiteral("لغو انتخابها");
inline const QString TxtInvert = QStringLiteral("معکوس سازی");
inline const QString TxtCopyChecked = QStringLiteral("کپی سطرهای تیک خورده");
inline const QString TxtCutChecked = QStringLiteral("برش سطرهای تیک خورده");
inline const QString TxtDeleteChecked = QStringLiteral("حذف سطرهای تیک خورده");
inline const QString TxtMenuColumns = QStringLiteral("ستونها");
inline const QString TxtAddColumn = QStringLiteral("ایجاد ستون جدید");
inline const QString TxtRenameColumn = QStringLiteral("تغییر نام ستون انتخاب شده");
inline const QString TxtDeleteColumn = QStringLiteral("حذف ستون انتخاب شده");
inline const QString TxtMenuImport = QStringLiteral("وارد کردن اطلاعات");
inline const QString TxtImportExcel = QStringLiteral("از برنامه اکسل");
inline const QString TxtImportOther = QStringLiteral("از سایر برنامه ها");
inline const QString TxtMenuExport = QStringLiteral("صادر کردن اطلاعات");
inline const QString TxtExportExcel = QStringLiteral("به اکسل");
inline const QString TxtExportOther = QStringLiteral("به سایر برنامه ها");
inline const QString TxtMenuDuplicates = QStringLiteral("موارد تکراری");
inline const QString TxtSelectDuplicates = QStringLiteral("انتخاب موارد تکراری");
inline const QString TxtDeleteDuplicates = QStringLiteral("حذف موارد تکراری");
inline const QString TxtTitleGender = QStringLiteral("جنسیت");
inline const QString TxtTitleName = QStringLiteral("نام");
inline const QString TxtTitleFamily = QStringLiteral("نام خانوادگی");
inline const QString TxtTitleMobile = QStringLiteral("شماره همراه");
inline const QString TxtUnsavedQuestion = QStringLiteral(
    "تغییرات شما هنوز ذخیره نشده اند ، آیا میخواهید تغییرات را ذخیره کنید ؟");
inline const QString TxtSaving = QStringLiteral("درحال ذخیره ، لطفا کمی صبر کنید ...");
inline const QString TxtLoadCaption = QStringLiteral("باز کردن جدول");
inline const QString TxtLoading = QStringLiteral("درحال بارگذاری ، لطفا کمی صبر کنید ...");
}   // namespace DataStepTexts

// The data step: the workspace of open tables. Each tab holds one table frame; the toolbar
// commands act on the active tab's table; one progress bar serves every table.
class TfrmDataStep final : public QWidget, public TableWorkspace, public ActiveTableSource, public TableSink
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmDataStep)

public:
    explicit TfrmDataStep(QWidget* parent = nullptr);
    ~TfrmDataStep() override;

    QTabWidget* PageControl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QToolButton* btnAllTabs = nullptr;   // lists every tab for direct choice
    QToolBar* BarRow1 = nullptr;
    QToolBar* BarRow2 = nullptr;

    // Row 1.
    QAction* dxBarButton1 = nullptr;   // new table
    QAction* dxBarButton2 = nullptr;   // open a document
    QAction* dxBarButton3 = nullptr;   // save
    QAction* dxBarButton4 = nullptr;   // save under a new name
    QAction* dxBarButton5 = nullptr;   // close the table
    // Row 2: the five menus and their items.
    QToolButton* mnTicks = nullptr;
    QToolButton* mnColumns = nullptr;
    QToolButton* mnImport = nullptr;
    QToolButton* mnExport = nullptr;
    QToolButton* mnDuplicates = nullptr;
    QAction* dxBarButton6 = nullptr;
    QAction* dxBarButton7 = nullptr;
    QAction* dxBarButton8 = nullptr;
    QAction* dxBarButton9 = nullptr;
    QAction* dxBarButton10 = nullptr;
    QAction* dxBarButton11 = nullptr;
    QAction* dxBarButton12 = nullptr;
    QAction* dxBarButton14 = nullptr;
    QAction* dxBarButton15 = nullptr;
    QAction* mnCleanNumbers = nullptr;   // cleans the mobile numbers of the selected column
    QAction* dxBarButton16 = nullptr;
    QAction* dxBarButton17 = nullptr;
    QAction* dxBarButton18 = nullptr;
    QAction* dxBarButton19 = nullptr;
    QAction* dxBarButton20 = nullptr;
    QAction* dxBarButton22 = nullptr;

    // Workspace functions.
    QWidget* AddTableSheet(const QString& caption);
    TframeTable* CreateTableFrame(QWidget* sheet);
    TframeTable* NewTable(bool addFirstCol);
    // False when the document was not opened (its tab is gone again).
    bool OpenTableFile(const QString& fileName, bool autoOpen) override;
    TframeTable* ActiveTable() const;
    TableCore* activeTableCore() const override;
    QWidget* ActiveTableSheet() const;
    // The tab holding a frame (nullptr when none), the frame whose tables these are.
    QWidget* sheetOf(const TframeTable* frame) const;
    TframeTable* frameOf(const DataTable* dataTable) const;
    QList<TframeTable*> Tables() const;   // in tab order
    void setSheetCaption(QWidget* sheet, const QString& caption);

    // Toolbar handlers.
    void newTableClick();      // "جدول جدید": four text columns
    void openTableClick();     // "انتخاب از فایل"
    void saveTableClick();     // "ذخیره جدول"
    void saveTableAsClick();   // "ذخیره دوباره"
    void closeTableClick();    // "بستن جدول"
    void addColumnClick();     // "ایجاد ستون جدید"
    // The close button of a tab: asks about unsaved changes of the active tab's table and
    // closes it unless the user keeps it. True when the tab was closed.
    bool PageControlCanClose();
    // Saves the frame's table (the save window); the result of SaveTableDialog.
    int saveTable(TframeTable* frame, bool autoSave, const QString& fileName);

    // What the main window asks of the workspace.
    // A new tab without a first column, then one text column per title.
    void newTableWithTextColumns(const QStringList& titles) override;
    // What other subsystems' windows ask of it: a new tab holding a sheet.
    void newTableFromSheet(const Sheet& sheet) override;
    void postPendingEdits() override;
    int tabCount() const override;
    void setActiveTab(int index) override;
    bool activeTableUnsaved() const override;
    // The save window for the active table, automatic saving on, its file name; 2 without one.
    int saveActiveTable() override;

signals:
    void activeTableChanged();

private:
    void buildToolbars();
    QAction* addButton(QToolBar* bar, const QString& caption);
    QToolButton* addMenu(QToolBar* bar, const QString& caption);
    QAction* addItem(QToolButton* menu, const QString& caption);
    // Runs a menu command on the active tab's table; nothing without one.
    void runOnActive(void (*command)(TframeTable* table));
    void triggerFrameAction(QAction* TframeTable::*action);
    void tabCloseRequested(int index);
    void fillAllTabsMenu();
    // Closes the active tab's table after the unsaved-changes question; false when it stays.
    bool closeActive();

    QMenu* FAllTabsMenu = nullptr;
    QPointer<QWidget> FShownSheet;   // the tab shown before the current one
};

// The document windows, shown modally: 1 when the document was written / read, 2 otherwise.
// gridView is the table whose grid layout is saved or restored (may be nullptr); workspace, when
// given, is the data step whose tab shows the table.
int SaveTableDialog(TfrmDataStep* workspace, DataTable* dataTable, DataTable* settingTable, TableCore* gridView,
                    bool autoSave, const QString& fileName);
int LoadTableDialog(TfrmDataStep* workspace, DataTable* dataTable, DataTable* settingTable, TableCore* gridView,
                    bool autoOpen, const QString& fileName);
