// The agenda, accounting, records and reports live here.
