#pragma once

#include "tables/core/CsvFormat.h"
#include "tables/core/SheetTypes.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TframeTable;

// The Excel open dialog's filter ("All Excel Files [*.Xls, *.Xlsx]|*.Xls;*.Xlsx" in Qt's form).
inline const QString ExcelOpenFilter = QStringLiteral("All Excel Files [*.Xls, *.Xlsx] (*.Xls *.Xlsx *.xls *.xlsx)");

// "از برنامه اکسل": asks for a workbook and appends its first sheet as new text columns.
void ImportExcel(TframeTable* frame, bool FirstRowIsHeader);
// "از سایر برنامه ها": the import wizard on the frame's table.
void ImportWizard(TframeTable* frame);

// The import wizard: a file and its format, a preview of its first rows, which source column
// fills which existing field; the records are inserted, rejected rows go to "error.log".
class ImportWizardDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportWizardDialog)

public:
    explicit ImportWizardDialog(TframeTable* frame, QWidget* parent = nullptr);
    ~ImportWizardDialog() override;

    QLineEdit* edtFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QComboBox* cbFormat = nullptr;      // by extension, xls, xlsx, ods, csv
    QComboBox* cbDelimiter = nullptr;   // found from a text file's first lines, shown, changeable
    QLabel* lblDelimiter = nullptr;     // says that the delimiter was found from the file
    QComboBox* cbEncoding = nullptr;
    QCheckBox* cbHeaderRow = nullptr;
    QTableWidget* Preview = nullptr;
    QTableWidget* Mapping = nullptr;   // one row per field, a combo of source columns
    QLabel* lblStatus = nullptr;
    QPushButton* btnImport = nullptr;

    // Reads the chosen file again with the chosen options and fills preview and mapping.
    void loadPreview();
    // The mapping as chosen in the combos.
    std::vector<struct ImportMapping> chosenMapping() const;
    // Reads the whole file and inserts it; shows the outcome. True when rows were inserted.
    bool runImport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void findDelimiter(const QString& path);
    SheetFormat chosenFormat(bool* ok) const;
    CsvOptions chosenCsv() const;

    TframeTable* FFrame;
    QStringList FFields;
    Sheet FPreview;
    QString FLoadedKey;             // file and options of the preview shown
    bool FDelimiterFound = false;   // for the file named now
};
