#pragma once

#include <QStringList>

// The 249 English country names that the country items of the contact
// editor and the users manager offer, in alphabetical order.
const QStringList& CountryNames();
