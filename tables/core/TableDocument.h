#pragma once

#include "foundation/Error.h"

#include "tables/core/GridLayout.h"
#include "tables/core/TableFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class DataTable;

// A table document (".VDC"): a ZIP archive of the rows ("Data.vtbl"), the column schema
// ("Setting.vtbl"), both in the table file format, and the grid layout ("GridLayot.ini").
namespace TableDocument {

inline const QString DataEntry = QStringLiteral("Data.vtbl");
inline const QString SettingEntry = QStringLiteral("Setting.vtbl");
inline const QString LayoutEntry = QStringLiteral("GridLayot.ini");
inline const QString Extension = QStringLiteral(".VDC");
// The open and save dialogs' filter, in Qt's form.
inline const QString DialogFilter = QStringLiteral("Velmo Data Control Files (*.VDC *.vdc)");

// Limits on what a document may unpack to; a claim beyond them is damage, not data.
inline constexpr qint64 MaxTableEntryBytes = qint64(1) << 30;
inline constexpr qint64 MaxLayoutEntryBytes = qint64(4) << 20;
inline constexpr qint64 MaxDocumentBytes = qint64(1) << 30;

// A failed save (the target folder, the disk, the backup).
class SaveError : public VelmoraError
{
public:
    using VelmoraError::VelmoraError;
};

// Progress of one stage (an entry being written or read, the archive): 0 to 100.
using ProgressFn = std::function<void(int percent)>;

// A trimmed name with ".vdc" appended unless it already ends in ".VDC" (any case); "" stays "".
QString withExtension(const QString& fileName);
// True when the name ends in ".VDC" in any letter case.
bool hasExtension(const QString& fileName);
// "list.VDC" -> "list.VDC~".
QString backupName(const QString& path);

// The name an entry carries: the full path of the file it stands for, without a drive letter and
// colon and the leading separators, with "\" turned into "/". folder is the program folder.
QString entryName(const QString& folder, const QString& fileName);
// The part of an entry name after its last "/" or "\".
QString lastNameComponent(const QString& entryName);

struct DocumentParts
{
    QByteArray Data;      // table file of the rows
    QByteArray Setting;   // table file of the column schema
    std::optional<QByteArray> Layout;
};

// The archive bytes of a document. Entries in the order Data, Setting, Layout (when present),
// each deflated at the normal level, or stored when deflating does not make it smaller.
QByteArray buildArchive(const DocumentParts& parts, const QString& folder, const ProgressFn& progress = {});
// The three entries of an archive, found by the last component of their names; other entries
// are ignored and nothing is written anywhere. Throws FileFormatError when the bytes are not a
// ZIP, an entry is damaged or unpacks beyond the limits, or a table entry is missing.
DocumentParts readArchive(QByteArrayView archive, const ProgressFn& progress = {});

// Writes the document. The new archive is written completely to a temporary file beside `path`
// first; only then does the old document become the "~" backup and the new one take its name.
// A failure at any step leaves the old document (and the old backup) in place. Throws SaveError.
// rows, when not -1, writes only that many rows from the first in dataset order.
void Save(const QString& path, const DataTable& data, const DataTable& setting, const std::optional<GridLayout>& layout,
          const ProgressFn& progress = {}, int rows = -1);

// The same with the rows entry taken from a file in the table file format (written by a
// streaming converter), deflated as it is read: the rows never have to be in memory.
void saveWithRowsFile(const QString& path, const QString& rowsFile, const DataTable& setting,
                      const std::optional<GridLayout>& layout, const ProgressFn& progress = {});

// Reads a document into the two tables (their fields and rows are replaced). Returns the layout
// entry, when the document has one. Throws FileFormatError (the tables are then empty).
std::optional<GridLayout> Load(const QString& path, DataTable& data, DataTable& setting,
                               const ProgressFn& progress = {});
std::optional<GridLayout> loadBytes(QByteArrayView archive, DataTable& data, DataTable& setting,
                                    const ProgressFn& progress = {});

// A column schema read from a document must have the text fields FieldName, FieldTitle and
// FieldType (Formul is added when missing); throws FileFormatError otherwise.
void checkSchema(DataTable& setting);

// Tests only: called with the name of each step of Save ("archive-built", "temporary-written",
// "backup-made"); a hook that throws makes the save fail at that step.
using SaveStepHook = std::function<void(const char* step)>;
void setSaveStepHook(SaveStepHook hook);

}   // namespace TableDocument
