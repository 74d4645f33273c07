#pragma once

#include <QString>

// Whether a window of that object name exists (shown or not, until it is
// freed). The name compares exactly, case included.
bool IsFormOpen(const QString& name);
