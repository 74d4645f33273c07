#pragma once

// The office of bench/officedata.h served in-process and over HTTP, with the
// agenda's event query as raw SQL for the baseline: shared by the benchmarks
// of the agenda page and of its planners.

#include "agenda/agendapagelogic.h"
#include "bench/benchserved.h"
#include "bench/officedata.h"

#include <QDateTime>
#include <QVariantList>

namespace qvbench {

// A moment within the office's ten years.
inline const QDateTime kAgendaNow(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);

struct AgendaOffice : ServedDatabase {
    AgendaOffice()
    {
        FillOffice(*db);
        serve();
        serveHttp();
        qvagenda::TAgendaFilter f;
        f.showOld = true;
        f.now = kAgendaNow;
        QVariantList values;
        rawSql = qvagenda::AgendaEventsSql(f, values);
        rawSql.replace(QLatin1Char('?'), QStringLiteral("1"));
    }
    QString rawSql;
};

}  // namespace qvbench
