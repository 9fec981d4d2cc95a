#pragma once

#include "foundation/Error.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A failure of the do-not-send file; the detail is the database's own text.
class DoNotSendError : public VelmoraError
{
public:
    explicit DoNotSendError(const QString& text, const QString& detail = {}) : VelmoraError(text, detail)
    {
        showDetail();   // the database's reason, for whoever looks into it
    }
};

// Shown instead of a send when every recipient was on the list.
inline QString allLeftOutText(qint64 leftOut)
{
    return QStringLiteral("همه گیرندگان ( ") + QString::number(leftOut)
           + QStringLiteral(" شماره ) در فهرست عدم ارسال هستند ، پیامکی ارسال نمی شود .");
}

// What the queue builders consult: a number it names is left out of the queue.
class NumberBlockList
{
public:
    virtual ~NumberBlockList() = default;
    virtual bool blocks(QStringView number) const = 0;
};

// The numbers a user must not be sent to, kept in AppDir + "DoNotSend.sqlite" (table "DoNotSend",
// one row per number: Number INTEGER PRIMARY KEY holding the ten digits after the leading 0, and
// AddedAt). Numbers are compared in their clean form (MobileNumber.h), so 0912 345 6789,
// +989123456789 and ۰۹۱۲۳۴۵۶۷۸۹ are one number. The list is held in memory as well, sorted, and
// read again when another program (velmora-cli) has changed the file. A missing file is an empty
// list; the file is made by the first change.
class DoNotSendList final : public NumberBlockList
{
public:
    explicit DoNotSendList(const QString& path = defaultPath());
    ~DoNotSendList() override;
    Q_DISABLE_COPY_MOVE(DoNotSendList)

    static QString defaultPath();
    const QString& path() const { return FPath; }

    // Reads the file when it is new to this list or was changed by another program. Throws
    // DoNotSendError when it cannot be read.
    void refresh();

    qsizetype count() const { return qsizetype(FKeys.size()); }
    // The listed numbers as keys (mobileKey), ascending.
    const std::vector<qint64>& keys() const { return FKeys; }
    bool containsKey(qint64 key) const;
    bool blocks(QStringView number) const override;

    enum class AddOutcome { Added, AlreadyListed, NotMobile };
    AddOutcome add(QStringView number);
    // True when the number was listed.
    bool remove(QStringView number);
    qsizetype removeKeys(const std::vector<qint64>& keys);

    struct AddCounts
    {
        qint64 Added = 0;
        qint64 AlreadyListed = 0;
        qint64 NotMobile = 0;
        qint64 Empty = 0;
    };
    // Adds every value that is a mobile number, in one transaction.
    AddCounts addAll(const QStringList& values);
    // Every cell of a text, CSV, Excel or OpenDocument file (the first row too). Throws SheetError
    // for a file that cannot be read, DoNotSendError for the list's own file.
    AddCounts importFile(const QString& path);
    // One number a line for .txt (or no extension), else a sheet with the one column "Mobile" in
    // the format of the extension. Throws SheetError.
    void exportFile(const QString& path) const;

    // The keys whose clean form contains the query's digits (Persian and Arabic-Indic digits
    // count; everything but digits is ignored). An empty query matches everything.
    std::vector<qint64> matching(QStringView query) const;

private:
    void openDatabase(bool create);
    void load();
    qint64 dataVersion() const;
    void insertKeys(const std::vector<qint64>& sortedNewKeys);
    // Runs sql, whose one parameter is a JSON array of keys, over every key in one transaction;
    // returns the rows it changed.
    qsizetype writeKeys(const QString& sql, const std::vector<qint64>& keys);

    QString FPath;
    QString FConnectionName;
    bool FOpen = false;
    qint64 FDataVersion = -1;
    std::vector<qint64> FKeys;
};
