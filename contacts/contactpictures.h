#pragma once

#include <QList>
#include <QPixmap>

namespace qvcontacts {

// The pictures of the contacts grid, 16 x 16, by index: 0 and 1 empty (no
// role), then a pair per role from customers to institutions, the second of
// each pair with a padlock (a contact in use), and 12 a house.
QList<QPixmap> ContactRolePictures();

// The pictures of a project's status in the contact editor's project list,
// by the value of Projects.Status.
QList<QPixmap> ProjectStatusPictures();

}  // namespace qvcontacts
