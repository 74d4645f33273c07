#pragma once

#include "projects/projectformlogic.h"

class TMainForm;

// New Event and Edit Event of the project editor's tasks open the agenda's
// event editor over the window's database, as a task's event: a new one
// (eventId -1) starts as the request says; an existing one is opened as
// stored. Answers the stored event's ID, 0 when nothing was stored; after a
// save the agenda page reloads.
qint64 EditTaskEvent(TMainForm& window, const qvprojects::TTaskEventRequest& request);
