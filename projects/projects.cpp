// Projects, invoicing and contacts live here.
