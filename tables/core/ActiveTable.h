#pragma once

class TableCore;

// The one route to the table the user works on: the data step's active tab. Windows of other
// subsystems (the message step) are handed the data step as this.
class ActiveTableSource
{
public:
    virtual ~ActiveTableSource() = default;
    // The active tab's table, or nullptr when no tab is open.
    virtual TableCore* activeTableCore() const = 0;
};
