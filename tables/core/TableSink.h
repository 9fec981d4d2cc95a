#pragma once

struct Sheet;

// The one route by which windows of other subsystems (the delivery report) open a table of their
// making in the data step: a new tab holding the sheet, one text column per heading (titled by
// it) and one row per row. The data step implements it.
class TableSink
{
public:
    virtual ~TableSink() = default;
    virtual void newTableFromSheet(const Sheet& sheet) = 0;
};
