#pragma once

#include <QStringList>

// A dynamic array of strings; on the wire one "string" child per item in the service's namespace.
using ArrayOfString = QStringList;
